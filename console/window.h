// What a window onto the screen model shows. A window is the part of the
// model that a terminal or a Windows console buffer shows: `columns` wide,
// `rows` tall, its top row showing model row `top`. Both views keep one, and
// the rules both need are stated here, once.
#pragma once

#include <algorithm>

#include "console/screen.h"

// The classic terminal: 80 columns by 24 rows. A Windows console buffer at
// least this big is taken to hold the drawing at the positions it gives.
// app/run.cpp asserts that the drawing fits it.
constexpr int CLASSIC_COLUMNS = SCREEN_COLUMNS;
constexpr int CLASSIC_ROWS = 24;

// A cell of a view that nobody knows: what the console shows there may be
// anything.
constexpr char32_t UNKNOWN_CELL = 0xFFFFFFFF;

struct Position {
    int x;
    int y;
};

inline bool operator==(Position a, Position b) {
    return a.x == b.x && a.y == b.y;
}

// The model row on the top row of a window that has that many rows. The
// window moves down only when a "\n" takes the cursor below its bottom row.
// A terminal scrolls for a newline there too:
//   top = max(min(newline_row, SCREEN_ROWS) - rows + 1, 0)
// The verdict's newline takes the cursor to row 24; on a 24-row window,
// top = 24 - 24 + 1 = 1.
inline int window_top(const Screen& screen, int rows) {
    return std::max(std::min(screen.newline_row, SCREEN_ROWS) - rows + 1, 0);
}

// The model columns that a window that wide shows, from column 0. Past them
// it shows blanks.
inline int shown_columns(int columns) {
    return std::min(columns, SCREEN_COLUMNS);
}

// The window rows, from the top, that show model rows. Below them the window
// shows blanks. A 24-row window with top 7 shows 30 - 7 = 23 model rows.
inline int shown_rows(int top, int rows) {
    return std::clamp(SCREEN_ROWS - top, 0, rows);
}

// The cell that a window that wide shows at column x of a model row. It is
// the model's, except that a wide character cut by the right edge is a blank.
inline char32_t shown_cell(const ScreenRow& row, int x, int columns) {
    char32_t cell = row[x];
    if (x == columns - 1 && cell != RIGHT_HALF && display_width(cell) == 2) {
        return BLANK;
    }
    return cell;
}

// Where the cursor waits between frames: at the model's, moved into the
// window. The tty echoes a control character ("^C" for Ctrl-C) as two cells
// from the cursor. From the last column the second cell would wrap onto the
// next row; on the bottom row that scrolls the whole window. So the cursor
// never waits in the last column: on 80 columns, a cursor at column 79 waits
// at 78. On a window one column wide the echo wraps anyway, so there the
// cursor never waits on the bottom row, unless the window has one row.
inline Position resting_cursor(const Screen& screen, int top, int columns, int rows) {
    int last_column = std::max(columns - 2, 0);
    int last_row = columns == 1 ? std::max(rows - 2, 0) : rows - 1;
    // The cursor may stand anywhere: compared with top first, not taken from it.
    int y = screen.cursor_y < top ? 0 : std::min(screen.cursor_y - top, last_row);
    return {std::clamp(screen.cursor_x, 0, last_column), y};
}

// The window row under the lowest row drawn, at least 0. When a signal cuts
// the program short, the cursor goes to column 0 there:
//   row = max(lowest_drawn_row + 1 - top, 0)
// Lowest drawn row 23, top 1: row 23. It may be `rows` or more, when the
// model has text drawn below the window; callers clamp it.
inline int window_row_under_drawing(const Screen& screen, int top) {
    return std::max(screen.lowest_drawn_row + 1 - top, 0);
}
