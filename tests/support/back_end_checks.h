// What the Windows back end must leave on the buffer double, said in the
// tests' own words: the whole-run tests and the fuzz target check the same.
#pragma once

#include <cstddef>
#include <string>

#include "console/buffer_back_end.h"

// Forgets what the checks saw of an earlier run: before each.
void start_checks();

// What is known just before a call into the back end.
struct BeforeCall {
    int top;
    bool size_known;       // the back end knows the buffer's size
    bool picture_known;    // and what it shows
    std::size_t scrolled;  // rows that scrolls have pushed into the history
    int columns, rows;     // the buffer's
    std::size_t calls;     // in the double's log
    bool present;          // the call is a present
};

BeforeCall before_call(const BufferBackEnd& back_end, bool present = false);

// What is wrong after the call, or "": scrolls push rows into the buffer's
// history only when the window moves down over a picture the back end
// knows, and they are the rows that left the window's top: as many as it
// moved, or as the buffer has, if fewer; fewer still if the console
// resized the buffer during the call. What the console itself pushes at a
// resize is its own. No call may write past the buffer's edge that the back
// end knows; one that it cannot know yet, resized since the last look,
// leaves what a resize leaves, and the next look paints it. Right after a
// refused call, which tells of a resize, comes a look at the size and
// nothing else; after it, nothing is written but by a present.
std::string call_fault(const BeforeCall& before, const BufferBackEnd& back_end);

// What is wrong right after a present, or "". A buffer smaller than the
// drawing shows the model's window and nothing else; on one large enough for it,
// each character the program drew shows where the model has it, and no
// text the program wrote stays where the window shows something else. The
// window's top row shows the model row under those that the lowest newline
// took below the buffer's bottom row, and the cursor waits where it may. A
// buffer resized since the last look is not known yet, unless the console
// refused a call since (more than refused_before_resize), which tells of it.
std::string present_fault(const BufferBackEnd& back_end, int refused_before_resize);

// Where Ctrl-C leaves the console's cursor: column 0 of the row under the
// lowest row drawn, or of the buffer's top or bottom row where that row is
// above or below the buffer.
Position cursor_after_ctrl_c(const BufferBackEnd& back_end);
