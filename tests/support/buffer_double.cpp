#include "support/buffer_double.h"

#include <algorithm>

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

// A call, after the resize due before it.
void record(const std::string& call) {
    PendingResize& pending = buffer.pending;
    if (pending.columns > 0 && call.compare(0, pending.call.size(), pending.call) == 0 &&
        pending.skip-- == 0) {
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

// Row 0 of cells into the history, noted among the scrolled rows if a
// scroll pushed it.
void push_into_history(std::vector<std::vector<std::string>>& cells,
                       std::vector<std::vector<bool>>& programs, Buffer& into, bool scrolled) {
    std::string top = line_of(cells.front());
    top.erase(top.find_last_not_of(' ') + 1);
    into.history.push_back(top);
    into.history_programs.push_back(programs.front());
    if (scrolled) {
        into.scrolled.push_back(top);
    }
    cells.erase(cells.begin());
    programs.erase(programs.begin());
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
bool scroll_into_history(int columns, int rows, int lines) {
    record("scroll " + std::to_string(lines) + " from row " + std::to_string(rows - 1));
    if (columns != buffer.columns || rows != buffer.rows) {
        refuse();
        return false;
    }
    buffer.log.push_back("cursor to " + at(0, rows - 1));
    if (!move_cursor(0, rows - 1)) {
        return false;
    }
    for (int i = 0; i < lines; ++i) {
        if (buffer.cursor.y == buffer.rows - 1) {
            push_into_history(buffer.cells, buffer.programs, buffer, true);
            buffer.cells.push_back(std::vector<std::string>(buffer.columns, " "));
            buffer.programs.push_back(std::vector<bool>(buffer.columns, false));
        } else {
            ++buffer.cursor.y;
        }
    }
    return true;
}

bool read_size(int* columns, int* rows) {
    record("look");
    ++buffer.looks;
    *columns = buffer.columns;
    *rows = buffer.rows;
    return true;
}

}  // namespace

const BufferConsole CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history, read_size};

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

void resize_with_junk(int columns, int rows) {
    resize(columns, rows, Resize::junk);
}

const char* name_of(Resize kind) {
    switch (kind) {
        case Resize::junk:
            return "junk";
        case Resize::keeps_top:
            return "keeps_top";
        case Resize::pushes_top:
            return "pushes_top";
        case Resize::pulls_back:
            return "pulls_back";
    }
    return "";
}

void resize(int columns, int rows, Resize kind) {
    Buffer old = buffer;
    std::vector<std::vector<std::string>> cells = old.cells;
    std::vector<std::vector<bool>> programs = old.programs;
    Position cursor = old.cursor;
    if (kind != Resize::junk && (kind == Resize::pushes_top || kind == Resize::pulls_back)) {
        // Shrinking: as many top rows into the history as keep the cursor's row.
        for (int push = std::min(cursor.y + 1 - rows, static_cast<int>(cells.size())); push > 0;
             --push) {
            push_into_history(cells, programs, old, false);
            --cursor.y;
        }
    }
    if (kind == Resize::pulls_back) {
        for (int pull = std::min(rows - static_cast<int>(cells.size()),
                                 static_cast<int>(old.history.size()));
             pull > 0; --pull) {
            std::vector<std::string> row = cells_of(old.history.back());
            std::vector<bool> tags = old.history_programs.back();
            tags.resize(row.size(), false);
            cells.insert(cells.begin(), row);
            programs.insert(programs.begin(), tags);
            old.history.pop_back();
            old.history_programs.pop_back();
            ++cursor.y;
        }
    }
    fill(columns, rows, junk);
    buffer.history = old.history;
    buffer.history_programs = old.history_programs;
    buffer.scrolled = old.scrolled;
    buffer.scrolled_before_resize = old.scrolled.size();
    buffer.faults = old.faults;
    buffer.faults_before_resize = old.faults.size();
    buffer.refused = old.refused;
    buffer.refused_before_resize = old.refused;
    buffer.looks = old.looks;
    buffer.calls = old.calls;
    buffer.log = old.log;
    if (kind == Resize::junk) {
        return;
    }
    for (int y = 0; y < rows && y < static_cast<int>(cells.size()); ++y) {
        int kept = std::min(columns, static_cast<int>(cells[y].size()));
        // A wide character cut in half by the new edge goes with it.
        if (kept > 0 && kept < static_cast<int>(cells[y].size()) && cells[y][kept] == "") {
            --kept;
        }
        for (int x = 0; x < kept; ++x) {
            buffer.cells[y][x] = cells[y][x];
            buffer.programs[y][x] = programs[y][x];
        }
    }
    buffer.cursor = {std::clamp(cursor.x, 0, columns - 1), std::clamp(cursor.y, 0, rows - 1)};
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
