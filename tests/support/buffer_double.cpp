/*
 * Plays the console in memory: the functions in CONSOLE act on the one global buffer, and tests
 * read its cells, history and counters directly. Calls that write or move are logged before they
 * are checked, so even a refused one leaves an entry, which then gets its "(refused)" mark. A bad
 * row or cursor position is refused, while running past a row's edge is accepted but noted as a
 * fault. A buffer must be given its size by one of the two starting functions before rows can be
 * scrolled.
 */
#include "support/buffer_double.h"

namespace buffer_double {

Buffer buffer;

namespace {

// Replaces the whole buffer, so log, faults, history, counters and cursor all start afresh; a
// caller that needs any of them must save it first.
void fill(int columns, int rows, std::string (*cell)(int x, int y)) {
    buffer = Buffer();
    buffer.columns = columns;
    buffer.rows = rows;
    buffer.cells.assign(static_cast<std::size_t>(rows), std::vector<std::string>(columns));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            buffer.cells[y][x] = cell(x, y);
        }
    }
}

std::string line_of(const std::vector<std::string>& row) {
    std::string line;
    for (const std::string& cell : row) {
        line += cell;
    }
    return line;
}

void record(const std::string& call) {
    ++buffer.calls;
    buffer.log.push_back(call);
}

std::string at(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

bool write_at(int x, int y, const char* text, std::size_t length) {
    record("write " + std::string(text, length) + " at " + at(x, y));
    if (y < 0 || y >= buffer.rows) {
        buffer.log.back() += " (refused)";
        ++buffer.refused;
        return false;
    }
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        int width = display_width(code_point);
        // With 80 columns, a two-cell character at column 79 needs 81 and is a fault. Characters
        // before it have already been stored, and the call still reports success, so the caller
        // learns nothing from the result.
        if (x < 0 || x + width > buffer.columns) {
            // A console goes on at the start of the next row.
            buffer.faults.push_back("a write past the edge on row " + std::to_string(y));
            return true;
        }
        char utf8[4];
        buffer.cells[y][x] = std::string(utf8, encode_utf8(code_point, utf8));
        if (width == 2) {
            // The empty right half keeps cell indexes equal to columns while adding nothing when a
            // row is joined into text.
            buffer.cells[y][x + 1] = "";
        }
        x += width;
    }
    return true;
}

void blank_at(int x, int y, int count) {
    record("blank " + std::to_string(count) + " at " + at(x, y));
    if (y < 0 || y >= buffer.rows || x < 0 || count < 0 || x + count > buffer.columns) {
        buffer.faults.push_back("a blank outside row " + std::to_string(y));
        return;
    }
    for (int i = 0; i < count; ++i) {
        buffer.cells[y][x + i] = " ";
    }
}

bool put_cursor(int x, int y) {
    record("cursor to " + at(x, y));
    if (x < 0 || x >= buffer.columns || y < 0 || y >= buffer.rows) {
        buffer.log.back() += " (refused)";
        ++buffer.refused;
        return false;
    }
    buffer.cursor = {x, y};
    return true;
}

void scroll_into_history(int lines) {
    record("scroll " + std::to_string(lines));
    for (int i = 0; i < lines; ++i) {
        std::string top = line_of(buffer.cells.front());
        // On a row of blanks the search gives npos, and npos + 1 is 0, so the whole line is erased
        // and the history gets an empty string.
        top.erase(top.find_last_not_of(' ') + 1);
        buffer.history.push_back(top);
        buffer.cells.erase(buffer.cells.begin());
        buffer.cells.push_back(std::vector<std::string>(buffer.columns, " "));
    }
}

bool read_size(int* columns, int* rows) {
    // Looks are counted but not logged, so calls can exceed the log's length.
    ++buffer.calls;
    ++buffer.looks;
    *columns = buffer.columns;
    *rows = buffer.rows;
    return true;
}

}  // namespace

// The functions are matched to BufferConsole's members by position, so their order here must
// follow its declaration.
const BufferConsole CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history, read_size};

void start_with_earlier_text(int columns, int rows) {
    // The lambda captures nothing, as fill takes a plain function pointer. For row 0 the text has
    // 27 characters, so column 27 starts it again.
    fill(columns, rows, [](int x, int y) {
        const std::string text = "earlier line " + std::to_string(y) + " of a build, ";
        return std::string(1, text[static_cast<std::size_t>(x) % text.size()]);
    });
    buffer.cursor = {0, rows - 1};
}

// The log and faults are not carried over, so a log index taken before the resize no longer fits.
void resize_with_junk(int columns, int rows) {
    Rows history = buffer.history;
    int refused = buffer.refused;
    int looks = buffer.looks;
    fill(columns, rows, [](int x, int y) { return std::string(1, "?%&@"[(x + y) % 4]); });
    buffer.history = history;
    buffer.refused = refused;
    buffer.looks = looks;
}

std::string shown_at(int y, int first, int last) {
    std::string text;
    for (int x = first; x < last && x < buffer.columns; ++x) {
        text += buffer.cells[y][x];
    }
    return text;
}

Rows shown() {
    Rows text;
    for (const auto& row : buffer.cells) {
        text.push_back(line_of(row));
    }
    return text;
}

}  // namespace buffer_double
