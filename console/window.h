// What a window onto the screen model shows. A window is the part of the
// model that a terminal or a Windows console buffer shows: `columns` wide,
// `rows` tall, its top row showing model row `top`. Every view keeps one.
// That is so on a buffer large enough for the drawing too: its top also follows
// window_top, and its cursor waits at resting_cursor. The VT view
// (terminal_view.h) and the console buffer view (buffer_view.h) both keep to
// these rules. A rule that both need is stated here.
#pragma once

#include <cstdint>

#include "console/screen.h"

// The classic terminal: 80 columns by 24 rows. A console buffer at least
// this big is taken to hold the program's drawing at the positions it gives.
// So it gets its text as it comes. app/run.cpp asserts that the drawing fits.
constexpr int CLASSIC_COLUMNS = SCREEN_COLUMNS;
constexpr int CLASSIC_ROWS = 24;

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
// A newline to row 24 on a 24-row window: top = 1.
int window_top(const Screen& screen, int rows);

// The line feeds at a window's bottom row that move its top down from
// shown_top to top. One a row, but no more than the window has rows: after
// that many it shows nothing it showed.
//   lines = clamp(top - shown_top, 0, rows)
// On a 24-row window, from top 0 to top 2: 2 lines. On a 4-row one, from 0
// to 7: 4.
int scrolled_lines(int shown_top, int top, int rows);

// When a present finds the window's top moved down, the view first presents
// what scrolls away, as the window showed it at its old top. Only then does
// it scroll, and then present the window at its new top. So the scrollback,
// or the console's history, gets those rows as they were shown. Both views'
// presents do this.

// The model columns that a window that wide shows, from column 0:
// min(columns, SCREEN_COLUMNS). Past them it shows blanks.
int shown_columns(int columns);

// The window rows, from the top, that show model rows:
// clamp(SCREEN_ROWS - top, 0, rows). Below them the window shows blanks. A
// 24-row window with top 7 shows 23 model rows.
int shown_rows(int top, int rows);

// The cell that a window that wide shows at column x of a model row. It is
// the model's, except that a wide character cut by the right edge is a blank.
inline char32_t shown_cell(const ScreenRow& row, int x, int columns) {
    char32_t cell = row[x];
    if (x == columns - 1 && cell != RIGHT_HALF && display_width(cell) == 2) {
        return BLANK;
    }
    return cell;
}

// The columns of a model row that may differ from what a view shows of it.
// `shown` is the version of the row that the view shows, or 0 if unknown.
//   - `shown` is the row's version now: none (first == last).
//   - the row's span of changes runs from `shown`: that span.
//   - else: the whole row.
// All within the columns that a window that wide shows.
Columns changed_columns(const Screen& screen, int model_row, std::uint32_t shown, int columns);

// Widens cells [first, last) of a row to whole characters. A right half at
// first takes in its left half. A wide character that starts at last - 1
// takes in its right half. Only cells before end are looked at.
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
// from the cursor. From the last column the second cell would wrap onto the
// next row; on the bottom row that scrolls the whole window. So the cursor
// never waits in the last column: on 80 columns, a cursor at column 79 waits
// at 78. On a window one column wide the echo wraps anyway, so there the
// cursor never waits on the bottom row, unless the window has one row.
Position resting_cursor(const Screen& screen, int top, int columns, int rows);

// The window row under the lowest row drawn: lowest_drawn_row + 1 - top, at
// least 0. When a signal cuts the program short, the cursor goes to column 0
// there. It may be `rows` or more, when the model has text drawn below the
// window. Callers clamp it to what their terminal or buffer can show.
int window_row_under_drawing(const Screen& screen, int top);
