// What a Windows console screen buffer shows of the screen model, and the
// calls that bring it up to date; free of kernel32. A buffer large enough for
// the drawing gets the program's text as it comes (buffer_back_end.h), and is
// painted here only after a change of size; a smaller one shows a window
// onto the model (window.h), written at the pauses. docs/architecture.md
// tells why.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "console/window.h"

// The console as the back end reaches it: the Windows back end's kernel32
// calls, or the tests' double. None of these calls moves the cursor, wraps
// or scrolls, but put_cursor and scroll_into_history, which exist to. Each
// returns false when the console refused it, because the buffer no longer
// holds the position: its size has changed.
struct BufferConsole {
    // Writes whole characters (UTF-8, all within the row) from a cell on.
    bool (*write_at)(int x, int y, const char* text, std::size_t length);
    // Blanks count cells of row y from column x on, all within the row.
    bool (*blank_at)(int x, int y, int count);
    bool (*put_cursor)(int x, int y);
    // Scrolls a buffer of columns x rows up by lines, its top rows into the
    // history, by newlines written with the cursor put on its bottom row.
    // Refused, with no newline, when the buffer has another size now: its
    // top rows are then not the ones the caller means.
    bool (*scroll_into_history)(int columns, int rows, int lines);
    // The buffer's size now.
    bool (*read_size)(int* columns, int* rows);
};

// What the back end knows of the buffer: no copy of the picture, which is
// the model's alone, but the size it had at the last look, the window, and
// which version of each model row its rows show.
struct BufferView {
    int columns;
    int rows;
    int top;  // the model row on its top row (window_top)
    // What it shows is not known: the next present paints it again.
    bool contents_unknown;
    // The rows from its top that may hold the program's own text, at any
    // size it has had: what a repaint must cover, so that none of that text
    // is left where the window no longer has it.
    int written_row_count;
    std::uint32_t shown_versions[SCREEN_ROWS];  // of the rows from top on
    // The cells of each model row that the back end has written since it
    // last painted the buffer whole: the others may still show another
    // program's text where the model has a blank.
    std::bitset<SCREEN_COLUMNS> written_cells[SCREEN_ROWS];
};

// At least the classic terminal's size: the drawing fits at the positions
// the program gives it.
bool is_large_enough_for_drawing(const BufferView& view);

// The view of a buffer as the program finds it. One large enough for the drawing
// needs no painting, since the program writes the drawing itself; a
// smaller one is painted whole at the first present.
void start_buffer_view(BufferView& view, int columns, int rows);

// Takes the buffer's size at a later look: a new one makes the next present
// paint it again. A console that grows may pull rows back from its history
// over its top, and push the program's text down by as many rows as it grew.
void look_at_buffer(BufferView& view, int columns, int rows);

// What the buffer shows is not known any more: after a refused call.
void forget_buffer_view(BufferView& view);

// Whether the next present moves the window of a buffer smaller than the
// drawing down, which only one of the size last seen may do.
bool would_present_scroll(const Screen& screen, const BufferView& view);

// Brings the buffer up to date with the model at a pause, and the cursor
// to where it waits. False when the console refused a call.
bool present_buffer(const Screen& screen, BufferView& view, const BufferConsole& console);

// Writes the cells that one text changed where the buffer shows them, and
// those it covered that may show something else, widened to whole
// characters. False when the console refused a write.
bool write_changes(const Screen& screen, BufferView& view, const TextChanges& changes,
                   const BufferConsole& console);

// Moves the window's top down to where the window rule puts it, as the
// program's newlines at the buffer's bottom row would have: the rows that
// leave it go into the history, and those that come up from under its
// bottom are written. False when the console refused a call.
bool scroll_buffer_and_write_new_rows(const Screen& screen, BufferView& view,
                                      const BufferConsole& console);

// The buffer row where Ctrl-C leaves the cursor, at column 0: the row under
// the lowest row drawn, or the buffer's bottom row if that is below it.
int buffer_row_under_drawing(const Screen& screen, const BufferView& view);
