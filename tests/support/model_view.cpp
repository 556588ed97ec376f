#include "support/model_view.h"

namespace {

std::string utf8_of(char32_t cell) {
    char utf8[4];
    return std::string(utf8, encode_utf8(cell, utf8));
}

// A row as the window shows it, every column of it. A character is as wide
// as the cells it fills: its own, and a right half after it, if any.
std::string full_line(const Screen& screen, int columns, int model_row) {
    std::string line;
    int x = 0;
    if (model_row < SCREEN_ROWS) {
        const ScreenRow& cells = screen.cells[model_row];
        while (x < SCREEN_COLUMNS && x < columns) {
            int width = x + 1 < SCREEN_COLUMNS && cells[x + 1] == RIGHT_HALF ? 2 : 1;
            if (cells[x] == RIGHT_HALF) {
                width = 1;  // a half without its left: nothing to show
                line += ' ';
            } else if (x + width > columns) {
                line += ' ';  // the part of a wide character left of the edge
            } else {
                line += utf8_of(cells[x]);
            }
            x += width;
        }
    }
    if (x < columns) {
        line += std::string(static_cast<std::size_t>(columns - x), ' ');
    }
    return line;
}

// Whether the cursor may wait at a column, or at a row, of the window.
bool column_may_wait(long long x, int columns) {
    bool echo_fits = x + 2 <= columns;
    return x >= 0 && x < columns && (echo_fits || columns == 1);
}

bool row_may_wait(long long y, int columns, int rows) {
    bool echo_scrolls = columns == 1 && y == rows - 1 && rows > 1;
    return y >= 0 && y < rows && !echo_scrolls;
}

}  // namespace

void PrintTo(const Position& position, std::ostream* out) {
    *out << "(" << position.x << ", " << position.y << ")";
}

int top_by_newlines(const Screen& screen, int rows) {
    int lowest = screen.newline_row < SCREEN_ROWS ? screen.newline_row : SCREEN_ROWS;
    int top = 0;
    // Below the bottom row, top + rows - 1: a line feed there scrolls a row.
    while (lowest > top + rows - 1) {
        ++top;
    }
    return top;
}

std::vector<std::string> expected_rows(const Screen& screen, int top, int columns, int rows) {
    std::vector<std::string> lines;
    for (int y = 0; y < rows; ++y) {
        lines.push_back(full_line(screen, columns, top + y));
    }
    return lines;
}

std::string expected_line(const Screen& screen, int columns, int model_row) {
    std::string line = full_line(screen, columns, model_row);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string cursor_fault(const Screen& screen, int top, int columns, int rows, Position cursor) {
    if (!column_may_wait(cursor.x, columns)) {
        return "the cursor waits in a column where it may not";
    }
    if (!row_may_wait(cursor.y, columns, rows)) {
        return "the cursor waits on a row where it may not";
    }
    // Wherever the model's cursor is: far from the grid too.
    long long model_x = screen.cursor_x;
    long long model_y = static_cast<long long>(screen.cursor_y) - top;
    if (column_may_wait(model_x, columns) && cursor.x != model_x) {
        return "the cursor is not in the model's cursor's column";
    }
    if (row_may_wait(model_y, columns, rows) && cursor.y != model_y) {
        return "the cursor is not on the model's cursor's row";
    }
    return "";
}
