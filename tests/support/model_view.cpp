#include "support/model_view.h"

namespace {

std::string utf8_of(char32_t cell) {
    char utf8[4];
    return cell == RIGHT_HALF ? "" : std::string(utf8, encode_utf8(cell, utf8));
}

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// A row as the terminal shows it, every column of it.
std::string full_line(const Screen& screen, const TerminalView& view, int model_row) {
    std::string line;
    for (int x = 0; x < view.columns; ++x) {
        char32_t cell = BLANK;
        if (model_row < SCREEN_ROWS && x < SCREEN_COLUMNS) {
            cell = screen.cells[model_row][x];
            bool cut_by_edge = x == view.columns - 1 && display_width(cell) == 2;
            if (cut_by_edge || (cell == RIGHT_HALF && x == 0)) {
                cell = BLANK;
            }
        }
        line += utf8_of(cell);
    }
    return line;
}

}  // namespace

void PrintTo(const Position& position, std::ostream* out) {
    *out << "(" << position.x << ", " << position.y << ")";
}

std::vector<std::string> expected_rows(const Screen& screen, const TerminalView& view) {
    std::vector<std::string> rows;
    for (int y = 0; y < view.rows; ++y) {
        rows.push_back(full_line(screen, view, view.top + y));
    }
    return rows;
}

std::string expected_line(const Screen& screen, const TerminalView& view, int model_row) {
    std::string line = full_line(screen, view, model_row);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

Position expected_cursor(const Screen& screen, const TerminalView& view) {
    int last_column = view.columns >= 2 ? view.columns - 2 : 0;
    int last_row = view.columns == 1 && view.rows >= 2 ? view.rows - 2 : view.rows - 1;
    return {clamp(screen.cursor_x, 0, last_column), clamp(screen.cursor_y - view.top, 0, last_row)};
}
