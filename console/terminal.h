// The POSIX back end's choices, free of system calls, so that the tests can
// run them on a terminal emulator: the bytes of each frame and repaint. All
// they know is in the TerminalBackEnd they are handed, and all they do is
// put bytes into the caller's buffer. console_posix.cpp reads the
// terminal's size, takes the signals, and writes the bytes out.
//
// The terminal shows a window onto the model (window.h), as tall as the
// terminal. Its top row shows model row `top`, which window_top gives. When
// the window moves down, line feeds at the terminal's bottom row scroll it,
// as they would for the program's own newline.
#pragma once

#include <array>
#include <cstddef>

#include "console/screen.h"
#include "console/window.h"

// Bytes on their way out, in a buffer of the caller's. `flush` is called to
// empty it when it is full; without one, what does not fit is dropped.
struct Bytes {
    char* data;
    std::size_t capacity;
    std::size_t length;
    void (*flush)(Bytes& bytes);
};

inline void put_byte(Bytes& bytes, char byte) {
    if (bytes.length == bytes.capacity && bytes.flush != nullptr) {
        bytes.flush(bytes);
    }
    if (bytes.length < bytes.capacity) {
        bytes.data[bytes.length++] = byte;
    }
}

inline void put(Bytes& bytes, const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        put_byte(bytes, data[i]);
    }
}

// What the terminal shows, as far as the back end knows.
struct TerminalView {
    int columns;
    int rows;
    int top;
    // What the terminal shows on rows 0.. and columns 0.., within the model's
    // size; UNKNOWN_CELL where nobody knows.
    std::array<ScreenRow, SCREEN_ROWS> cells;
    // The terminal's cursor; cursor_x is UNKNOWN_COLUMN where nobody knows.
    int cursor_x;
    int cursor_y;
    // The cells outside the model, right of it and below it, may hold
    // something; otherwise they are blank.
    bool outside_unknown;
};

constexpr int UNKNOWN_COLUMN = -1;

// The program's calls change the screen alone (move_cursor, write_text);
// the terminal sees them at the next present.
struct TerminalBackEnd {
    Screen screen;      // what the program has drawn
    TerminalView view;  // what the terminal shows
    // The scroll-away is sent. The OS layer clears it when a signal withheld
    // it, or the tty threw it away. Then the next present or interrupt sends
    // it again, so that the earlier content is not painted over.
    bool scrolled_away;
};

// Starts the model anew, on a terminal of that size whose content nobody knows.
void start_terminal_back_end(TerminalBackEnd& back_end, int columns, int rows);

// Before the first frame: pushes everything the terminal shows up into its
// scrollback with newlines at its bottom row, once, without reading where
// its cursor is. A present or an interrupt sends it first if it is owed.
void terminal_scroll_away(TerminalBackEnd& back_end, Bytes& out);

// At a pause: sends what differs between the terminal and the model's
// window, and leaves the cursor at resting_cursor (window.h).
void terminal_present(TerminalBackEnd& back_end, Bytes& out);

// After SIGCONT or SIGWINCH: somebody else may have written on the terminal,
// or moved what it showed. Starts the view again at the size now, and paints
// the whole window over what the terminal shows, erasing nothing whole.
//   - continued: what the terminal shows goes to the scrollback first, as
//     at the start. It holds the picture as it stopped, and the shell's
//     lines under it.
//   - otherwise, a terminal that grew taller by k rows may have pulled k
//     lines back from its scrollback over its top. k line feeds at its
//     bottom row push them back: from 30 rows to 40, 10 line feeds.
void terminal_repaint(TerminalBackEnd& back_end, int columns, int rows, bool continued, Bytes& out);

// After a signal that ends or stops the run. At Ctrl-C, Ctrl-\ or Ctrl-Z
// the tty discards what the terminal has not yet received, and echoes "^C"
// at the terminal's real cursor. So every cell of the window is sent again,
// and what lies outside it is erased, which takes the echo out wherever it
// fell. Then the cursor goes to column 0 of the row under the drawing.
void terminal_interrupt(TerminalBackEnd& back_end, Bytes& out);

// Forgets what the terminal shows: the next present sends every cell again.
void forget_terminal_view(TerminalBackEnd& back_end);
