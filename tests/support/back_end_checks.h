// What the Windows back end must leave on the buffer double, said in the
// tests' own words: the whole-run tests and the fuzz target check the same.
#pragma once

#include <cstddef>
#include <string>

#include "console/buffer.h"

// Forgets what the checks saw of an earlier run: before each.
void start_checks();

// Whether the back end knows the buffer: it has looked since the console
// last resized it, and took the size. Several resizes between two looks may
// give the buffer back the size of the first. Then the cursor, which the
// console moves with the text, tells the next look of them.
bool buffer_known(const BufferView& view);

// What is known just before a call into the back end, for call_fault.
struct BeforeCall {
    int top;               // the model row on the buffer's top row, by the checks' count
    bool size_known;       // the back end knows the buffer (buffer_known)
    bool picture_known;    // and what it shows
    bool resized;          // the console has resized the buffer since it started
    std::size_t scrolled;  // rows that scrolls have pushed into the history
    int columns, rows;     // the buffer's
    std::size_t calls;     // in the double's log
    bool present;          // the call is a present
};

BeforeCall before_call(const BufferBackEnd& back_end, bool present = false);

// What is wrong after a call into the back end, or "". It checks four
// things.
//
// History. A scroll pushes rows into the buffer's history only when the
// window's top moves down over a picture the back end knows. The console
// must never have resized the buffer: a resize may push rows that the
// window showed into the history itself. A scroll pushes the rows that
// left the top, in order. So a scroll from top 0 to top 2 on 24 rows
// pushes model rows 0 and 1; a move of the top by 30 on 24 rows pushes 24.
// A resize may come during the call. A scroll before it was made at the old
// size. So `top after` is where the window rule puts the top at that size.
// A scroll after the resize is a fault. A 10 x 14 buffer scrolled from top
// 0 to 12, then grown to 16 rows (top 10): 12 rows. Refused by the resize:
// none. What the console
// itself pushes at a resize is its own, and not counted.
//
// Edges. No call writes past the buffer's edge as the back end knows it. A
// buffer resized since the last look is excused. The call leaves what a
// resize leaves there, and the next look has it painted again.
//
// A refusal. A refused call tells of a resize, so the next call must be a
// look at the size. After that, nothing writes until a present.
std::string call_fault(const BeforeCall& before, const BufferBackEnd& back_end);

// Whether a present gave up, as it may at its second refusal: two of its
// calls were refused, and a look was its last. It leaves the buffer to the
// next present, which must paint it. first_call: its first entry in the
// double's log.
bool present_gave_up(std::size_t first_call);

// What is wrong right after a present, or "". Nothing is checked after
// Ctrl-C.
//
// A buffer smaller than the drawing shows the model's window and nothing
// else. On one large enough for it, each character the program drew shows
// where the window has it. No text the program wrote stays where the
// window shows something else. Other cells may keep the earlier text.
//
// The window's top follows the lowest newline, as a terminal scrolls:
//   top = max(min(newline_row, SCREEN_ROWS) - (rows - 1), 0)
// A newline to row 24 on 24 rows: top 1. The cursor waits where it may
// (cursor_fault).
//
// A buffer resized since the last look is not known yet, so it is not
// checked. But a refusal since the resize tells of it, and then the back
// end must have looked. refused_before_resize is the double's count of
// refusals before the resize.
std::string present_fault(const BufferBackEnd& back_end, int refused_before_resize);

// Where Ctrl-C must leave the console's cursor: at column 0, on the row
// right under the drawing as the buffer shows it. If that row is above the
// buffer, on its top row; if below, on its bottom row.
Position cursor_after_ctrl_c(const BufferBackEnd& back_end);
