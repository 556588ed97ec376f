// What a Windows console screen buffer shows of the screen model, and the
// calls that bring it up to date. It is free of kernel32, so the tests run
// it on a double. docs/architecture.md tells why it works this way.
//
// There are two kinds of buffer. One large enough for the drawing (80 x 24
// or more) gets the program's text as it comes, at the program's positions
// (buffer_print). It is painted here only after a change of size. A smaller
// one shows a window onto the model (window.h), written at the pauses, as a
// VT terminal shows it.
//
// ---- The states, and what each call does in them ----------------------------
//
// A print, a present and a look depend on five things:
//   interrupted                   Ctrl-C came (BufferBackEnd::interrupted)
//   is_large_enough_for_drawing   the size last seen is at least 80 x 24
//   contents_unknown              what the buffer shows is not known
//   columns, rows, cursor         the size and cursor last seen (BufferView)
//   resized                       a look found the buffer resized once: no
//                                 more scrolls (BufferView)
// "print" is buffer_print and "present" is buffer_present (buffer_back_end.h).
//
//   state            print                           present
//   interrupted      nothing                         nothing
//   large, known     writes the cells the text       rests the cursor
//                    changed, and those it covered
//                    that are not written since
//                    the last paint; the verdict's
//                    newline looks and scrolls, or
//                    if resized makes the view
//                    unknown
//   large, unknown   into the model alone            repaint_drawing, which makes
//                                                    it known; rests the cursor
//   small, known     into the model alone            if the window's top moved
//                                                    down: what scrolls away, a
//                                                    look, the scroll, the rows
//                                                    that come up (window.h), or
//                                                    if resized the window
//                                                    whole; then the changed
//                                                    cells; rests the cursor
//   small, unknown   into the model alone            paints the window whole,
//                                                    which makes it known; rests
//                                                    the cursor
//
//   event              in every state but interrupted    when interrupted
//   look, as last      nothing                           -
//   seen
//   look, new size     unknown and resized; large or     only Ctrl-C looks, for
//   or cursor moved    small by the new size;            the cursor's row
//                      written_row_count spreads if
//                      narrower
//   refusal            unknown, then a look at once      Ctrl-C's cursor: nothing
//                                                        follows
//
// A refused print writes nothing more. It looks at once, as every refusal
// does, and its text waits in the model for the next present. A refused
// present is made once more, at the size the look found. A second refusal
// leaves the buffer to the next present.
//
// A pause presents at once. Then it looks whenever the last look is 100 ms
// old (SIZE_LOOK_INTERVAL), and presents after each look. At exit the back
// end looks and presents once more (buffer_present_at_exit). At the start the
// view is large and known, or small and unknown (start_buffer_view). Ctrl-C
// (buffer_interrupt) sets interrupted, looks, and puts the cursor at column
// 0 of buffer_row_under_drawing.
//
// The buffer may have been resized since the last look, and nothing tells
// until a look or a refusal. Until then, a call at a cell the buffer still
// has lands on the resized buffer; the next look has it painted again. A
// call at a cell it lacks is refused. Several resizes may give the buffer
// back the size last seen. The console moves its cursor with the text, so
// the look tells of them by the cursor, unless a present put the cursor
// back where it waits before that look. A scroll looks right before its
// newlines, and makes none on a buffer that look finds resized.
//
// written_row_count changes in one function, note_written_rows
// (buffer_view.cpp), which states its rule.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "console/window.h"

// The console as the back end reaches it: the Windows back end's kernel32
// calls (console_windows.cpp), or the tests' double (buffer_double.h). Only
// put_cursor and scroll_into_history move the cursor, and only
// scroll_into_history scrolls. A write or a blank that ran past the row's
// edge would go on at the start of the next row, so the caller keeps each
// within its row. A call returns false when the console refused it: the
// buffer no longer has that cell, because it was resized.
struct BufferConsole {
    // Writes whole characters (UTF-8) from cell (x, y) on.
    bool (*write_at)(int x, int y, const char* text, std::size_t length);
    // Blanks count cells of row y from column x on.
    bool (*blank_at)(int x, int y, int count);
    bool (*put_cursor)(int x, int y);
    // Scrolls a buffer `rows` tall up by `lines`: it puts the cursor at
    // column 0 of row rows - 1, the bottom row, and writes that many
    // newlines. The top rows go into the history. On a buffer of another
    // size they would be other rows, so the caller looks right before.
    bool (*scroll_into_history)(int rows, int lines);
    // The buffer's size now, and where its cursor is. A console that
    // resizes moves its cursor with the text. False when they cannot be
    // read.
    bool (*read_size_and_cursor)(int* columns, int* rows, Position* cursor);
};

// What the back end knows of the buffer. It keeps no copy of the picture:
// the model has that. It keeps the size at the last look and the window's
// top. It keeps whether what the buffer shows is known, which version of
// each model row it shows, and what the program wrote there since the
// last paint.
struct BufferView {
    int columns;  // at the last look
    int rows;
    // Where the console's cursor is: at the last look, or where the back end
    // has put it since.
    Position cursor;
    int top;  // the model row on the buffer's top row (window_top)
    // What the buffer shows is not known: the next present paints it again.
    bool contents_unknown;
    // Two index spaces: written_row_count and shown_versions count buffer
    // rows, from the buffer's top; written_cells is indexed by model row, so
    // a scroll moves the first two and leaves written_cells alone.
    //
    // How many rows, from the buffer's top, may hold the program's own text,
    // at any size the buffer has had. A repaint covers them, so that none of
    // that text stays where the window no longer has it. Changed only by
    // note_written_rows.
    int written_row_count;
    // A look found the buffer resized. The console may then have pushed rows
    // that the window showed into its history, so no scroll is made from
    // then on: a row must never reach the history twice. The window's top
    // moves by painting the window again.
    bool resized;
    // shown_versions[y]: the version of model row top + y that buffer row y
    // shows.
    std::uint32_t shown_versions[SCREEN_ROWS];
    // The cells of each model row that the back end has written since it
    // last painted the buffer whole. The others may still show another
    // program's text where the model has a blank.
    std::bitset<SCREEN_COLUMNS> written_cells[SCREEN_ROWS];
};

// Whether the size last seen is at least the classic terminal's, 80 x 24.
// Then the drawing fits at the positions the program gives it.
bool is_large_enough_for_drawing(const BufferView& view);

// The view of a buffer as the program finds it. One large enough for the
// drawing starts known: the program writes the drawing over it itself. A
// smaller one starts unknown, so the first present paints it whole.
void start_buffer_view(BufferView& view, int columns, int rows, Position cursor);

// Takes the buffer's size and cursor at a later look. A console that
// resizes moves the cursor with the text, so the buffer may have been
// resized even when its size is the one last seen: several resizes may come
// between two looks. A new size, or a cursor that is not where the view has
// it, makes the view unknown and resized, so the next present paints the
// buffer again. A console that narrows rewraps each row that no longer fits
// onto rows under it. That pushes the program's text down, so
// written_row_count spreads.
void look_at_buffer(BufferView& view, int columns, int rows, Position cursor);

// A look: reads the buffer's size and cursor, and takes them
// (look_at_buffer). Nothing when they cannot be read.
void look(BufferView& view, const BufferConsole& console);

// What the buffer shows is not known any more: after a refused call.
void forget_buffer_view(BufferView& view);

// Brings the buffer up to date with the model, and the cursor to where it
// waits. False when the console refused a call. buffer_present
// (buffer_back_end.h) calls it, with the looks around it.
bool update_buffer(const Screen& screen, BufferView& view, const BufferConsole& console);

// Writes, where the buffer shows them, the cells that one text changed. It
// also writes the cells the text covered but left as they were, if the back
// end has not written them since it last painted the buffer (written_cells).
// Those may show another program's text. One write a row, widened to whole
// characters. False when the console refused a write.
bool write_changes(const Screen& screen, BufferView& view, const TextChanges& changes,
                   const BufferConsole& console);

// Moves the window's top down to window_top, as the program's newlines at
// the buffer's bottom row would have. The rows that leave the top go into
// the history, and the rows that come up at the bottom are written. It
// looks right before the newlines, and makes none when that look finds the
// buffer resized: then it returns false, as for a refusal. On a buffer
// resized before, it makes the view unknown at the new top instead, for the
// next present to paint. False when the console refused a call.
bool scroll_buffer_and_write_new_rows(const Screen& screen, BufferView& view,
                                      const BufferConsole& console);

// The buffer row where Ctrl-C leaves the cursor, at column 0: the row under
// the lowest row drawn, clamped into the buffer.
//   row = clamp(lowest_drawn_row + 1 - top, 0, rows - 1)
// Lowest drawn row 23, top 18, 7 rows: row 6. With top 0 on 24 rows, row 24
// is clamped to 23.
int buffer_row_under_drawing(const Screen& screen, const BufferView& view);
