// What a Windows console screen buffer shows of the screen model, and the
// calls that bring it up to date. Free of kernel32: the Windows back end
// hands in its console, the tests a double of it.
//
// A buffer that holds the drawing (HOLDING_COLUMNS by HOLDING_ROWS or more)
// gets the program's text where the program puts it, as it comes
// (buffer_back_end.h); a present puts the cursor where it waits, and writes
// to it only to paint the drawing again when the buffer's size has
// changed, over every row that may hold the program's own earlier text.
// Text the program never wrote is never cleared.
// A smaller one (a Windows Terminal pane, an editor's terminal panel) shows
// a window onto the model (window.h) as a VT terminal does: the rows from
// window_top, cut at its right edge, blank outside the model, written only
// at the pauses, and scrolled up by newlines at its bottom row when the
// window moves down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "console/window.h"

// The console as the back end reaches it. None of these calls moves the
// cursor, wraps or scrolls, but put_cursor and scroll_into_history, which
// exist to. A call that the console refuses, because the buffer no longer
// holds the position, returns false: its size has changed.
struct BufferConsole {
    // Writes whole characters (UTF-8, all within the row) from a cell on.
    bool (*write_at)(int x, int y, const char* text, std::size_t length);
    // Blanks count cells of row y from column x on, all within the row.
    bool (*blank_at)(int x, int y, int count);
    bool (*put_cursor)(int x, int y);
    // Scrolls the buffer up by lines, its top rows into the history, by
    // newlines written with the cursor put on its bottom row; no newline
    // goes out once the cursor is refused.
    bool (*scroll_into_history)(int bottom_row, int lines);
    // The buffer's size now; false if the console cannot tell.
    bool (*read_size)(int* columns, int* rows);
};

// What the back end knows of the buffer: no copy of the picture, which is
// the model's alone, but the size it had at the last look, the window, and
// which version of each model row its rows show.
struct BufferView {
    int columns;  // 0 before the first look
    int rows;
    int top;  // the model row on its top row (window_top)
    // What it shows is not known: the next present paints it again.
    bool contents_unknown;
    // The rows from its top that may hold the program's own text, at any
    // size it has had: what a repaint must cover, so that none of that text
    // is left where the window no longer has it.
    int text_rows;
    std::uint32_t shown_versions[SCREEN_ROWS];  // of the rows from top on
};

bool holds_drawing(const BufferView& view);

// Takes the buffer's size at a look. The first look finds the buffer as
// the program found it: one that holds the drawing needs no painting, since
// the program writes the drawing itself; a smaller one is painted whole at
// the first present. After a later change of size the next present paints
// it again. A console that grows may pull rows back from its history over
// its top, and push the program's text down by as many rows as it grew.
void look_at_buffer(BufferView& view, int columns, int rows);

// Whether the next present moves the window of a buffer smaller than the
// drawing down, which only one of the size last seen may do.
bool present_scrolls(const Screen& screen, const BufferView& view);

// Brings the buffer up to date with the model at a pause, and the cursor
// to where the model's is, within the buffer. False when the console
// refused a call: the buffer's size has changed since the last look.
bool present_buffer(const Screen& screen, BufferView& view, const BufferConsole& console);

// Writes cells [range) of a model row where the buffer shows it, widened to
// whole characters, as a buffer that wide shows them; nothing where it does
// not show the row. False when the console refused the write.
bool write_model_cells(const Screen& screen, BufferView& view, int model_row, Columns range,
                       const BufferConsole& console);

// Moves the window's top down to where the window rule puts it, as the
// program's newlines at the buffer's bottom row would have: the rows that
// leave it go into the history, and those that come up from under its
// bottom are written. False when the console refused a call.
bool scroll_window(const Screen& screen, BufferView& view, const BufferConsole& console);

// Puts the cursor where the model's is, moved to where it may wait in the
// buffer (resting_cursor). False when the console refused it.
bool put_cursor_within(const Screen& screen, const BufferView& view, const BufferConsole& console);

// The buffer row where Ctrl-C leaves the cursor, at column 0: the row under
// the lowest row drawn, or the buffer's bottom row if that is below it.
int buffer_row_under_drawing(const Screen& screen, const BufferView& view);
