#include "support/buffer_double.h"

#include <algorithm>
#include <cstring>

namespace buffer_double {

Buffer buffer;

namespace {

std::string junk(int x, int y) {
    return std::string(1, "?%&@"[(x + y) % 4]);
}

void fill(int columns, int rows, std::string (*cell)(int x, int y)) {
    buffer = Buffer();
    buffer.columns = columns;
    buffer.rows = rows;
    buffer.cells.assign(static_cast<std::size_t>(rows), std::vector<std::string>(columns));
    buffer.programs.assign(static_cast<std::size_t>(rows), std::vector<bool>(columns, false));
    buffer.wrapped.assign(static_cast<std::size_t>(rows), false);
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

// A call, after the resize due before it. A scroll right after a look
// comes within microseconds of it, so no resize comes between them: the
// one due waits for the next call.
void record(const std::string& call) {
    PendingResize& pending = buffer.pending;
    bool after_look = !buffer.log.empty() && buffer.log.back() == "look";
    bool between = after_look && call.compare(0, 7, "scroll ") == 0;
    if (pending.columns > 0 && !between &&
        call.compare(0, pending.call.size(), pending.call) == 0 && pending.skip-- == 0) {
        PendingResize due = pending;
        pending = {};
        resize(due.columns, due.rows, due.kind);
    }
    ++buffer.calls;
    buffer.log.push_back(call);
}

void refuse() {
    buffer.log.back() += " (refused)";
    ++buffer.refused;
}

bool holds_cell(int x, int y) {
    return x >= 0 && x < buffer.columns && y >= 0 && y < buffer.rows;
}

// The top row into the history, noted among the scrolled rows if a scroll
// pushed it.
void push_into_history(bool scrolled) {
    std::string top = line_of(buffer.cells.front());
    top.erase(top.find_last_not_of(' ') + 1);
    buffer.history.push_back(top);
    buffer.history_programs.push_back(buffer.programs.front());
    if (scrolled) {
        buffer.scrolled.push_back(top);
    }
    buffer.cells.erase(buffer.cells.begin());
    buffer.programs.erase(buffer.programs.begin());
    buffer.wrapped.erase(buffer.wrapped.begin());
    --buffer.cursor.y;
}

// A row of junk at the bottom.
void add_row(int y) {
    std::vector<std::string> row;
    for (int x = 0; x < buffer.columns; ++x) {
        row.push_back(junk(x, y));
    }
    buffer.cells.push_back(row);
    buffer.programs.push_back(std::vector<bool>(buffer.columns, false));
    buffer.wrapped.push_back(false);
}

std::string at(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

bool write_at(int x, int y, const char* text, std::size_t length) {
    record("write " + std::string(text, length) + " at " + at(x, y));
    if (!holds_cell(x, y)) {
        refuse();
        return false;
    }
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        int width = display_width(code_point);
        if (x + width > buffer.columns) {
            // A console goes on at the start of the next row.
            buffer.faults.push_back("a write past the edge on row " + std::to_string(y));
            return true;
        }
        char utf8[4];
        buffer.cells[y][x] = std::string(utf8, encode_utf8(code_point, utf8));
        buffer.programs[y][x] = true;
        if (width == 2) {
            buffer.cells[y][x + 1] = "";
            buffer.programs[y][x + 1] = true;
        }
        x += width;
    }
    return true;
}

bool blank_at(int x, int y, int count) {
    record("blank " + std::to_string(count) + " at " + at(x, y));
    if (!holds_cell(x, y)) {
        refuse();
        return false;
    }
    if (count < 0 || x + count > buffer.columns) {
        buffer.faults.push_back("a blank outside row " + std::to_string(y));
        return true;
    }
    for (int i = 0; i < count; ++i) {
        buffer.cells[y][x + i] = " ";
        buffer.programs[y][x + i] = false;
    }
    return true;
}

// The cursor's move, logged as a call of its own or as part of a scroll.
bool move_cursor(int x, int y) {
    if (!holds_cell(x, y)) {
        refuse();
        return false;
    }
    buffer.cursor = {x, y};
    return true;
}

bool put_cursor(int x, int y) {
    record("cursor to " + at(x, y));
    return move_cursor(x, y);
}

// A newline at the bottom row scrolls; anywhere else it only moves down.
bool scroll_into_history(int rows, int lines) {
    record("scroll " + std::to_string(lines) + " from row " + std::to_string(rows - 1));
    buffer.log.push_back("cursor to " + at(0, rows - 1));
    if (!move_cursor(0, rows - 1)) {
        return false;
    }
    for (int i = 0; i < lines; ++i) {
        if (buffer.cursor.y == buffer.rows - 1) {
            push_into_history(true);
            buffer.cells.push_back(std::vector<std::string>(buffer.columns, " "));
            buffer.programs.push_back(std::vector<bool>(buffer.columns, false));
            buffer.wrapped.push_back(false);
        }
        ++buffer.cursor.y;
    }
    return true;
}

bool read_size_and_cursor(int* columns, int* rows, Position* cursor) {
    record("look");
    ++buffer.looks;
    buffer.rows_at_look = buffer.rows;
    buffer.resized_since_look = false;
    *columns = buffer.columns;
    *rows = buffer.rows;
    *cursor = buffer.cursor;
    return true;
}

// Junk stands for the blanks a real console fills in, so a rewrap lays it
// out as blanks. The program's own text is never junk.
bool holds_text(const Buffer& from, int x, int y) {
    const std::string& cell = from.cells[y][x];
    bool junk = !from.programs[y][x] && cell.size() == 1 && std::strchr("?%&@", cell[0]);
    return cell != " " && !junk;
}

// The cells of row y that a rewrap takes. When the row goes on in the
// next, all of them. Else those up to its last that holds text, or up to
// the cursor's.
int laid_out_cells(const Buffer& from, int y) {
    if (from.wrapped[y]) {
        return from.columns;
    }
    int end = y == from.cursor.y ? from.cursor.x + 1 : 0;
    for (int x = from.columns; x > end; --x) {
        if (holds_text(from, x - 1, y)) {
            return x;
        }
    }
    return end;
}

// Lays the rows out again at a new width, as a console that rewraps does.
// The rows that `wrapped` joins make one line. A line fills rows of the new
// width, all but its last marked wrapped. A wide character that would start
// in the last column goes on the next row. The cursor stays on its cell.
// The rows under the last one that holds text or the cursor are dropped.
// 90 cells of text on a row 100 wide, made 80 wide: 80 cells, then 10.
void rewrap(int columns) {
    Buffer from;
    std::swap(from.cells, buffer.cells);
    std::swap(from.programs, buffer.programs);
    std::swap(from.wrapped, buffer.wrapped);
    from.columns = buffer.columns;
    from.rows = buffer.rows;
    from.cursor = buffer.cursor;
    buffer.columns = columns;
    int last = from.cursor.y;
    for (int y = 0; y < from.rows; ++y) {
        if (laid_out_cells(from, y) > 0) {
            last = std::max(last, y);
        }
    }
    int x = 0;  // where the next cell goes on the last row laid out
    for (int y = 0; y <= last; ++y) {
        if (y == 0 || !from.wrapped[y - 1]) {
            add_row(static_cast<int>(buffer.cells.size()));
            x = 0;
        }
        const std::vector<std::string>& cells = from.cells[y];
        for (int at = 0, end = laid_out_cells(from, y); at < end;) {
            bool wide = cells[at] != "" && at + 1 < from.columns && cells[at + 1] == "";
            int width = wide ? 2 : 1;
            if (x + std::min(width, columns) > columns) {
                buffer.wrapped.back() = true;
                add_row(static_cast<int>(buffer.cells.size()));
                x = 0;
            }
            int row = static_cast<int>(buffer.cells.size()) - 1;
            if (y == from.cursor.y && at <= from.cursor.x && from.cursor.x < at + width) {
                buffer.cursor = {x, row};
            }
            // A right half without its left, or a wide character on rows one
            // cell wide, is left as junk.
            if (cells[at] != "" && width <= columns) {
                for (int i = 0; i < width; ++i) {
                    buffer.cells[row][x + i] = cells[at + i];
                    buffer.programs[row][x + i] = from.programs[y][at + i];
                }
            }
            x += std::min(width, columns);
            at += width;
        }
    }
}

}  // namespace

const BufferConsole CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history,
                               read_size_and_cursor};

void start_with_earlier_text(int columns, int rows) {
    fill(columns, rows, [](int x, int y) {
        const std::string text = "earlier line " + std::to_string(y) + " of a build, ";
        return std::string(1, text[static_cast<std::size_t>(x) % text.size()]);
    });
    buffer.cursor = {0, rows - 1};
    for (int line = 0; line < EARLIER_HISTORY_LINES; ++line) {
        buffer.history.push_back("earlier history line " + std::to_string(line));
        buffer.history_programs.push_back(std::vector<bool>(buffer.history.back().size(), false));
    }
}

const char* name_of(Resize kind) {
    return kind == Resize::conpty ? "conpty" : "conhost";
}

void resize(int columns, int rows, Resize kind) {
    if (!buffer.resized) {
        buffer.scrolled_before_resize = buffer.scrolled.size();
        buffer.resized = true;
    }
    buffer.resized_since_look = true;
    buffer.faults_before_resize = buffer.faults.size();
    buffer.refused_before_resize = buffer.refused;
    if (kind == Resize::conhost) {
        rows = buffer.rows;
    }
    if (columns != buffer.columns) {
        rewrap(columns);
    }
    // As many top rows into the history as keep the cursor's row; the rows
    // under the bottom are cut, and those missing added.
    while (buffer.cursor.y >= rows) {
        push_into_history(false);
    }
    buffer.rows = rows;
    if (static_cast<int>(buffer.cells.size()) > rows) {
        buffer.cells.resize(static_cast<std::size_t>(rows));
        buffer.programs.resize(buffer.cells.size());
        buffer.wrapped.resize(buffer.cells.size());
        buffer.wrapped.back() = false;
    }
    while (static_cast<int>(buffer.cells.size()) < rows) {
        add_row(static_cast<int>(buffer.cells.size()));
    }
}

Rows misplaced_program_text(const std::vector<std::vector<std::string>>& window) {
    Rows misplaced;
    for (int y = 0; y < buffer.rows; ++y) {
        for (int x = 0; x < buffer.columns; ++x) {
            const std::string& cell = buffer.cells[y][x];
            if (!buffer.programs[y][x] || cell == " " || cell == "") {
                continue;
            }
            bool shown = y < static_cast<int>(window.size()) &&
                         x < static_cast<int>(window[y].size()) && window[y][x] == cell;
            if (!shown) {
                misplaced.push_back("\"" + cell + "\" at (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ")");
            }
        }
    }
    return misplaced;
}

std::string shown_at(int y, int first, int last) {
    std::string text;
    for (int x = first; x < last && x < buffer.columns; ++x) {
        text += buffer.cells[y][x];
    }
    return text;
}

std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < line.size();) {
        char32_t code_point;
        std::size_t length = decode_utf8(line.data() + i, line.size() - i, &code_point);
        cells.push_back(line.substr(i, length));
        if (display_width(code_point) == 2) {
            cells.push_back("");
        }
        i += length;
    }
    return cells;
}

Rows shown() {
    Rows text;
    for (const auto& row : buffer.cells) {
        text.push_back(line_of(row));
    }
    return text;
}

}  // namespace buffer_double
