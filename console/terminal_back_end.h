// The POSIX back end's choices, free of system calls, so that the tests can
// run them on a terminal emulator. They are what the program's calls change,
// what a pause sends, and the repaints after a signal. Before the first
// frame, the terminal's earlier content is scrolled up into its scrollback,
// once. console_posix.cpp reads the terminal's size and takes the signals. It
// writes out the bytes that these calls put into its buffer.
#pragma once

#include <cstddef>

#include "console/bytes.h"
#include "console/screen.h"
#include "console/terminal_view.h"

struct TerminalBackEnd {
    Screen screen;       // what the program has drawn
    TerminalView view;   // what the terminal shows
    bool scrolled_away;  // the scroll-away is sent, and not known to be lost
};

// Starts the model anew, on a terminal of that size whose content nobody knows.
void start_terminal_back_end(TerminalBackEnd& back_end, int columns, int rows,
                             bool line_feed_returns);

// The program's calls change the model alone; the terminal sees them at the
// next present.
void terminal_set_cursor(TerminalBackEnd& back_end, int x, int y);
void terminal_print(TerminalBackEnd& back_end, const char* text, std::size_t length);

// Before the first frame: pushes the terminal's earlier content into its
// scrollback, once. The OS layer sends it on its own, before the first frame.
// A present or an interrupt makes it first if it is still owed.
void terminal_scroll_away(TerminalBackEnd& back_end, Bytes& out);

// The terminal may not have the scroll-away: a signal withheld it, or the tty
// may throw it away. The next present or interrupt sends it again, so that
// the earlier content goes to the scrollback and is not painted over.
void terminal_scroll_away_lost(TerminalBackEnd& back_end);

// At a pause: brings the terminal up to date with the model.
void terminal_present(TerminalBackEnd& back_end, Bytes& out);

// After SIGCONT or SIGWINCH: somebody else may have written on the
// terminal, or moved what it showed. Starts the view again at the size now,
// and paints the whole picture over what the terminal shows, with no erase
// (a terminal may keep an erased screen in its scrollback). After a
// continue, what the terminal shows (the picture as it stopped, and the
// shell's lines) first goes to the scrollback, as at the start.
void terminal_repaint(TerminalBackEnd& back_end, int columns, int rows, bool line_feed_returns,
                      bool continued, Bytes& out);

// After a signal that ends or stops the run: the whole picture again,
// whatever the terminal got of the last frames, and the cursor under the
// drawing.
void terminal_interrupt(TerminalBackEnd& back_end, Bytes& out);
