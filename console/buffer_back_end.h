// The Windows back end's choices, free of kernel32, so that the tests can
// run them on a double of a console: what goes out as it comes and what
// only into the screen model, what a look at the buffer's size does, and
// where Ctrl-C leaves the cursor. console_windows.cpp hands in its console
// calls, and keeps the lock that the Ctrl-C handler's thread needs.
//
// On a buffer that holds the drawing, text goes out as it comes: the cells
// it covers, written where the model has them, which neither wraps nor
// scrolls. The cursor goes where the model has it at each pause, where it
// waits; moving it for each text would only cost calls. Only the verdict's
// newline scrolls the buffer, when the window rule says its top moves down,
// and only once a look has found the buffer at the size last seen. A write
// or a cursor move that the console refuses means that the buffer no
// longer holds that position: its size has changed, so it is looked at
// once, and text goes into the model alone until the next present paints
// it whole. On a smaller buffer, text goes into the model alone, and each
// pause presents it (buffer_view.h).
#pragma once

#include <cstddef>

#include "console/buffer_view.h"
#include "console/screen.h"

struct BufferBackEnd {
    Screen screen;
    BufferView view;
    // A move was refused since the last present: the text goes into the
    // model alone until then.
    bool size_changed;
    bool interrupted;  // by Ctrl-C: nothing more is drawn
};

// Starts the model anew, and looks at the buffer as the program finds it.
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console);

// Only the model's cursor moves: the console's goes where it waits, at a
// pause, and the text goes out at the model's positions.
void back_end_set_cursor(BufferBackEnd& back_end, int x, int y);

// The program's text, UTF-8.
void back_end_print(BufferBackEnd& back_end, const BufferConsole& console, const char* text,
                    std::size_t length);

// At a pause: brings the buffer up to date with the model, looking at its
// size first with look.
void back_end_present(BufferBackEnd& back_end, const BufferConsole& console, bool look);

// Ctrl-C: nothing more is drawn, and the cursor goes to column 0 of the row
// under the drawing, within the buffer as it is now.
void back_end_interrupt(BufferBackEnd& back_end, const BufferConsole& console);
