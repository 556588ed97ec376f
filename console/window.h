// What a window onto the screen model shows. A window is a terminal, or a
// Windows console buffer smaller than the drawing: `columns` wide, `rows`
// tall, its top row showing model row `top`. The VT view (terminal_view.h)
// and the console buffer view (buffer_view.h) both keep to these rules; a
// rule that both need is stated here.
#pragma once

#include <cstdint>

#include "console/screen.h"

// The classic terminal: 80 columns by 24 rows. A console buffer at least
// this big is taken to hold the program's drawing at the positions it gives
// (app/run.cpp asserts that the drawing fits), and so gets its text as it
// comes.
constexpr int CLASSIC_COLUMNS = SCREEN_COLUMNS;
constexpr int CLASSIC_ROWS = 24;

struct Position {
    int x;
    int y;
};

inline bool operator==(Position a, Position b) {
    return a.x == b.x && a.y == b.y;
}

// The model row on the top row of a window that has that many rows: the
// window moves down only when a "\n" takes the cursor below its bottom row,
// as a terminal scrolls for a newline at its bottom row.
int window_top(const Screen& screen, int rows);

// The lines that newlines at the bottom row of a window that many rows tall
// scroll it by, when its top moves down from shown_top to top: one a row,
// but no more than it has rows, after which it shows nothing it showed.
int scrolled_lines(int shown_top, int top, int rows);

// The model columns that a window that wide shows, from column 0; past them
// it shows blanks.
int shown_columns(int columns);

// The window rows, from the top, that show model rows; below them the window
// shows blanks.
int shown_rows(int top, int rows);

// The cell that a window that wide shows at column x of a model row: the
// model's, except that a wide character cut by the right edge is a blank.
inline char32_t shown_cell(const ScreenRow& row, int x, int columns) {
    char32_t cell = row[x];
    if (x == columns - 1 && cell != RIGHT_HALF && display_width(cell) == 2) {
        return BLANK;
    }
    return cell;
}

// The columns of a model row that may differ from what a view shows of it,
// when the view shows the row at version `shown` (0 when it is not known):
// none when that is the row's version now, the row's span of changes when
// the span runs from that version, else the whole row. Within the shown
// columns of a window that wide; first == last when there are none.
Columns changed_columns(const Screen& screen, int model_row, std::uint32_t shown, int columns);

// Widens cells [first, last) of a row to whole characters: it takes in the
// left half of a right half at first, and the right half of a character
// that ends at last. Only cells before end are looked at.
inline Columns whole_characters(const ScreenRow& row, Columns range, int end) {
    if (range.first > 0 && range.first < end && row[range.first] == RIGHT_HALF) {
        --range.first;
    }
    if (range.last < end && row[range.last] == RIGHT_HALF) {
        ++range.last;
    }
    return range;
}

// Where the cursor waits between frames: at the model's, moved into the
// window. The tty echoes a control character ("^C" for Ctrl-C) as two cells
// from the cursor; from the last column the second would wrap onto the next
// row, or scroll the whole window at the bottom one. So it never waits in
// the last column, and on a window one column wide, where the echo wraps
// anyway, never on the bottom row.
Position resting_cursor(const Screen& screen, int top, int columns, int rows);

// The window row under the lowest row drawn, where a run cut short leaves
// the cursor at column 0. It may be `rows` or more, under the window's
// bottom, where the model has text drawn below the window; callers clamp
// it to what their terminal or buffer can show.
int window_row_under_drawing(const Screen& screen, int top);
