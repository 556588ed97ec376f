// What a VT terminal shows, and the bytes that bring it up to date with a
// screen model. Pure: it keeps nothing of its own and touches no descriptor;
// all it knows is in the TerminalView it is handed, and all it does is put
// bytes into the caller's buffer. So the tests can feed the bytes to a
// terminal emulator and compare.
//
// The terminal shows a window onto the model (window.h), as tall as the
// terminal: its top row shows model row `top`, which window_top gives. When
// the window moves down, the terminal is scrolled by newlines at its bottom
// row, as it would have been for the program's own newline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/bytes.h"
#include "console/screen.h"

// What nobody knows: a cell of the terminal, and the cursor's column.
constexpr char32_t UNKNOWN_CELL = 0xFFFFFFFF;
constexpr int UNKNOWN_COLUMN = -1;

struct TerminalView {
    int columns;
    int rows;
    // "\n" reaches the terminal as CR LF, as the line discipline's ONLCR makes it.
    bool line_feed_returns;
    int top;
    // What the terminal shows on rows 0.. and columns 0.., within the model's
    // size; UNKNOWN_CELL where nobody knows.
    std::array<ScreenRow, SCREEN_ROWS> cells;
    // The terminal's cursor; cursor_x may be UNKNOWN_COLUMN.
    int cursor_x;
    int cursor_y;
    // The cells outside the model, right of it and below it, may hold
    // something; otherwise they are blank.
    bool outside_unknown;
    // For each row, the version of the model row that it shows as it is, or
    // 0. Such rows are not looked at again: a view follows one model.
    std::uint32_t shown_versions[SCREEN_ROWS];
};

// Starts a view of a terminal of that size whose content nobody knows.
void start_view(TerminalView& view, int columns, int rows, bool line_feed_returns);

// Forgets what the terminal shows: the next present sends every cell again.
void forget_view(TerminalView& view);

// Scrolls everything on the terminal up into its scrollback with newlines at
// its bottom row, without reading where its cursor is. The blank terminal
// then stands for the model's window, wherever that is.
void scroll_away(const Screen& screen, TerminalView& view, Bytes& out);

// Starts the view again, at the terminal's size now, after somebody else
// wrote on it (the shell, while we were stopped) or it was resized. Nothing
// it shows is known any more. A resized terminal has moved its content
// anywhere, so it is erased; one of the same size may as well show the
// model's window as it stands.
void restart_view(const Screen& screen, TerminalView& view, int columns, int rows,
                  bool line_feed_returns, bool resized, Bytes& out);

// Sends what differs between the view and the model's window, and leaves the
// terminal's cursor at resting_cursor: the model's cursor, kept inside the
// window and off its last column.
void present(const Screen& screen, TerminalView& view, Bytes& out);

// What a run cut short by a signal writes last, whatever the terminal got of
// the frames before. At Ctrl-C, Ctrl-\ or Ctrl-Z the tty discards what the
// terminal has not yet received (unless NOFLSH is set) and echoes "^C" at
// the terminal's real cursor, so nothing the view knows is trusted: every
// cell of the model's window is sent again, and what lies outside it
// erased, which takes the echo out wherever it fell. Then the cursor goes
// to column 0 of the row under the lowest row drawn.
void present_after_interrupt(const Screen& screen, TerminalView& view, Bytes& out);
