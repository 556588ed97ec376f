#include "console/screen.h"

#include <algorithm>
#include <climits>

namespace {

// Blanks the cell at (x, y), and the other half of a wide character there.
void erase_cell(Screen& screen, int x, int y) {
    ScreenRow& row = screen.cells[y];
    if (row[x] == RIGHT_HALF && x > 0) {
        row[x - 1] = BLANK;
    } else if (row[x] != RIGHT_HALF && x + 1 < SCREEN_COLUMNS && row[x + 1] == RIGHT_HALF) {
        row[x + 1] = BLANK;
    }
    row[x] = BLANK;
}

// A step of the cursor, which stops at the largest int rather than overflow.
int advanced(int position, int step) {
    return position > INT_MAX - step ? INT_MAX : position + step;
}

}  // namespace

void reset_screen(Screen& screen) {
    for (ScreenRow& row : screen.cells) {
        row.fill(BLANK);
    }
    screen.changed_rows.set();
    screen.cursor_x = 0;
    screen.cursor_y = 0;
    screen.newline_row = -1;
    screen.lowest_drawn_row = -1;
    screen.characters_off_screen = 0;
}

void move_cursor(Screen& screen, int x, int y) {
    screen.cursor_x = x;
    screen.cursor_y = y;
}

void write_text(Screen& screen, const char* text, std::size_t length, CoveredCells* covered) {
    int x = screen.cursor_x;
    int y = screen.cursor_y;
    ScreenRow* row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        if (code_point == U'\n') {
            x = 0;
            y = advanced(y, 1);
            row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
            screen.newline_row = std::max(screen.newline_row, y);
            continue;
        }
        if (is_control(code_point)) {
            continue;
        }
        int width = display_width(code_point);
        if (row == nullptr || x < 0 || x > SCREEN_COLUMNS - width) {
            ++screen.characters_off_screen;
            x = advanced(x, width);
            continue;
        }
        // An equal cell holds the same character whole: a wide one is
        // always followed by its right half, and a narrow one never is.
        if ((*row)[x] != code_point) {
            for (int i = 0; i < width; ++i) {
                erase_cell(screen, x + i, y);
            }
            (*row)[x] = code_point;
            if (width == 2) {
                (*row)[x + 1] = RIGHT_HALF;
            }
            screen.changed_rows[static_cast<std::size_t>(y)] = true;
        }
        for (int i = 0; covered != nullptr && i < width; ++i) {
            (*covered)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + i)] = true;
        }
        screen.lowest_drawn_row = std::max(screen.lowest_drawn_row, y);
        x += width;
    }
    screen.cursor_x = x;
    screen.cursor_y = y;
}
