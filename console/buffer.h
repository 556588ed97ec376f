// The Windows back end's choices, free of kernel32, so that the tests can
// run them on a double of a console: what the program's calls change, what
// a present writes, when the size is looked at, what a refused call does,
// how a pause runs, and where Ctrl-C leaves the cursor. console_windows.cpp
// makes the calls, keeps the clock, and keeps the lock that the Ctrl-C
// handler's thread needs.
//
// The program's calls change the model alone. A present brings the buffer
// up to date: at the start of each pause, after each of its looks, and at
// exit. It compares the model's window (window.h) with the view, the cells
// that the back end knows the buffer shows.
//
// A buffer of 80 x 24 or more holds the drawing at the program's own
// positions. Another program's text may stand beside it and under it, and
// stays: a present writes a cell the view does not know only where the
// program's text covered it (Screen's CoveredCells), blanks too. A smaller
// buffer shows the window and nothing else, as a VT terminal does.
#pragma once

#include <cstddef>

#include "console/pause_schedule.h"
#include "console/screen.h"
#include "console/window.h"

// The console as the back end reaches it: kernel32 (console_windows.cpp),
// or the tests' double. Only put_cursor and scroll_into_history move the
// cursor, and only scroll_into_history scrolls. A write or a blank that ran
// past the row's edge would go on at the start of the next row, so the
// caller keeps each within its row. A call returns false when the console
// refused it: the buffer no longer has that cell, because it was resized.
struct BufferConsole {
    // Writes whole characters (UTF-8) from cell (x, y) on.
    bool (*write_at)(int x, int y, const char* text, std::size_t length);
    // Blanks count cells of row y from column x on.
    bool (*blank_at)(int x, int y, int count);
    bool (*put_cursor)(int x, int y);
    // Scrolls a buffer `rows` tall up by `lines`: the cursor to column 0 of
    // its bottom row, and that many newlines. The top rows go into the
    // history, and blank rows come up.
    bool (*scroll_into_history)(int rows, int lines);
    // The buffer's size now, and its cursor, which a console that resizes
    // moves with the text. False when they cannot be read.
    bool (*read_size_and_cursor)(int* columns, int* rows, Position* cursor);
};

// What the back end knows the buffer shows.
struct BufferView {
    int columns;      // at the last look
    int rows;         //
    Position cursor;  // at the last look, or where the back end put it since
    int top;          // the model row on the buffer's top row
    // Nobody knows what the buffer shows: the next present repaints it.
    bool unknown;
    // A look found the buffer resized. The console may have pushed rows of
    // the window into its history itself, and a row must never get there
    // twice: from now on the window moves down by a repaint, not a scroll.
    bool resized;
    // The rows from the buffer's top that may hold the program's text, at
    // any size the buffer has had. A repaint covers them.
    int written_rows;
    // The buffer's cells over the model's columns, by window row;
    // UNKNOWN_CELL where nobody knows. Right of the model and under it, the
    // buffer is blank once a repaint has blanked it.
    std::array<ScreenRow, SCREEN_ROWS> cells;
};

struct BufferBackEnd {
    Screen screen;
    CoveredCells covered;  // by the program's texts, since the start
    BufferView view;
    bool interrupted;  // by Ctrl-C: nothing more is drawn
};

// Whether a view's buffer is at least 80 x 24, and holds the drawing.
bool holds_drawing(const BufferView& view);

// Starts the model anew, and looks at the buffer as the program finds it:
// its size, or 80 x 24 when that cannot be read. Nobody knows what it
// shows, but one that holds the drawing keeps it: the program's text goes
// over it.
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console);

// The program's calls: into the model alone, and nothing after Ctrl-C.
void buffer_set_cursor(BufferBackEnd& back_end, int x, int y);
void buffer_print(BufferBackEnd& back_end, const char* text, std::size_t length);

// Brings the buffer up to date with the model; nothing after Ctrl-C. With
// `look`, it looks at the size first. A refused call forgets the view and
// looks at once; the present is then made once more, at the size found.
// A second refusal leaves the buffer to the next present.
void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look);

// Ctrl-C: nothing more is drawn. It looks, and puts the cursor at column 0
// of the row under the drawing, clamped into the buffer:
//   row = clamp(lowest_drawn_row + 1 - top, 0, rows - 1)
// Lowest drawn row 23, top 18, 7 rows: row 6.
void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console);

// How often a pause looks at the size, in nanoseconds: 100 ms.
constexpr long long LOOK_INTERVAL = 100000000;

// A run's pauses: the clock, in nanoseconds, and the present to make, with
// or without a look (buffer_present, under the caller's lock).
struct BufferPauses {
    long long (*now)();
    void (*wait_until)(long long end);  // may wake early
    void (*present)(bool look);
    PauseSchedule schedule;
    long long last_look;  // set it LOOK_INTERVAL before the start
};

// A pause of `length` nanoseconds. It presents, then waits to the pause's
// end on the schedule. Whenever the last look is 100 ms old it looks, and
// presents after the look: a resize shows within 100 ms of pausing.
void buffer_pause(BufferPauses& pauses, long long length);
