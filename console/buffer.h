// The Windows back end's choices, free of kernel32 (console_windows.cpp),
// so that tests run them on a double. The program's calls change the model
// alone: move_cursor, and write_text with `covered`. A present, at each
// pause's start, after each of its looks, and at exit, writes what differs
// between the model's window (window.h) and the view.
#pragma once

#include "console/pause_schedule.h"
#include "console/screen.h"
#include "console/window.h"

// The console: kernel32, or the tests' double. Only put_cursor and the
// scroll move the cursor. Each write and blank stays within its row. A call
// returns false when the console refused it: it was resized.
struct BufferConsole {
    bool (*write_at)(int x, int y, const char* text, std::size_t length);  // UTF-8
    bool (*blank_at)(int x, int y, int count);
    bool (*put_cursor)(int x, int y);
    // The scroll: `lines` newlines at column 0 of the bottom row, `rows` - 1.
    bool (*scroll_into_history)(int rows, int lines);
    // A look: the size, and the cursor, which a resize moves with the text.
    bool (*read_size_and_cursor)(int* columns, int* rows, Position* cursor);
};

// What the back end knows the buffer shows.
struct BufferView {
    int columns, rows;  // at the last look
    Position cursor;    // at the last look, or where a present put it since
    int top;            // the model row on the buffer's top row
    bool unknown;       // nobody knows what the buffer shows: a present repaints it
    // A look found the buffer resized, and the console may have pushed rows
    // into its history: no more scrolls, so that no row gets there twice.
    bool resized;
    int written_rows;  // from the top, that may hold the program's text
    // The buffer's cells in the model's columns, by window row; UNKNOWN_CELL
    // where nobody knows.
    std::array<ScreenRow, SCREEN_ROWS> cells;
};

struct BufferBackEnd {
    Screen screen;
    CoveredCells covered;  // by the program's texts, since the start
    BufferView view;
    bool interrupted;  // by Ctrl-C: nothing more is drawn
};

// Starts the model anew, and looks (80 x 24 if it cannot).
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console);

// Brings the buffer up to date; with `look`, it looks first. None after Ctrl-C.
void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look);

// Ctrl-C: nothing more is drawn. A look, and the cursor to column 0 of
//   row = min(window_row_under_drawing, rows - 1)
// Lowest drawn row 23, top 18, 7 rows: min(23 + 1 - 18, 6) = 6.
void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console);

constexpr long long LOOK_INTERVAL = 100000000;  // nanoseconds: 100 ms

// A run's pauses: the clock, in nanoseconds, and the present to make
// (buffer_present, under the caller's lock).
struct BufferPauses {
    long long (*now)();
    void (*wait_until)(long long end);  // may wake early
    void (*present)(bool look);
    PauseSchedule schedule;
    long long last_look;  // 0 or LOOK_INTERVAL before the start: the first pause looks
};

// A pause of `length` nanoseconds: a present, then a wait to its end on the
// schedule, with a look and a present whenever the last look is 100 ms old.
void buffer_pause(BufferPauses& pauses, long long length);
