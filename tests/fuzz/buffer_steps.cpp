// The console-buffer mode: steps through the Windows back end
// (buffer.h), every call made on the buffer double
// (support/buffer_double.h). The double holds earlier text at the start.
// The input chooses the buffer's size. Then it takes the steps of the VT
// mode (terminal_steps.cpp), which do this here:
//   text, move     through the back end, into the model alone
//   frame, forget  a pause: a look at the size, then the present. A present
//                  that gave up at its second refusal is followed at once by
//                  the next
//   continue       a pause whose last look is recent: the present alone
//   resize, stop   a byte of the input says which of these:
//                  - the buffer takes a new size now, in one of the ways
//                    consoles resize; or it takes the size of the last look
//                    again, holding what it held then. Then a pause, or
//                    none, so that the next text may meet a buffer the back
//                    end has not seen.
//                  - a resize later, in one of the ways consoles resize,
//                    between two console calls of the steps that follow
//   interrupt      Ctrl-C: the handler puts the cursor under the drawing,
//                  and the run ends
// The checks (support/back_end_checks.h):
//   - after every call: the history holds only rows that the window rule
//     pushed, and no call writes past the buffer's edge;
//   - after every pause: the buffer shows the model's window, and the same
//     present again writes nothing. A present that gave up at its second
//     refusal is not done: the next one is, and is checked;
//   - after Ctrl-C: the picture is as it was, and the cursor is at column 0
//     of the row under the lowest row drawn, or on the bottom row.
#include <string>

#include "console/buffer.h"
#include "fuzz/fuzz_steps.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"

namespace fuzz {

namespace {

using buffer_double::buffer;

struct BufferSession {
    BufferBackEnd back_end;  // large: a screen
    // The buffer as the program last left it at the size it last saw. A
    // console resized and then given back that size keeps what it showed
    // then: the program cannot tell, and need not. Unless the program wrote
    // while it had the other size: then nobody knows what it shows, and the
    // fuzzer gives it another size, which a look can tell.
    buffer_double::Buffer at_size_seen;
    bool written_unseen = false;
};

// A call into the back end, with what must hold after it.
template <typename Call>
void call(BufferSession& session, const char* what, Call action, bool present = false) {
    BeforeCall before = before_call(session.back_end, present);
    action();
    check_fault(what, call_fault(before, session.back_end));
    const BufferView& view = session.back_end.view;
    if (view.columns == buffer.columns && view.rows == buffer.rows) {
        session.at_size_seen = buffer;
        session.written_unseen = false;
    } else {
        session.written_unseen = true;
    }
}

// A pause, as the Windows back end makes one: a present, with a look at the
// size first if look. The same present again must write nothing.
void pause(BufferSession& session, bool look) {
    BufferBackEnd& back_end = session.back_end;
    std::size_t first_call = buffer.log.size();
    call(
        session, "at a pause", [&] { buffer_present(back_end, buffer_double::CONSOLE, look); },
        true);
    // Two resizes in one present, one before it and one between its calls,
    // may have it give up. The program's next present comes within the
    // pause, or at the next one.
    if (present_gave_up(first_call)) {
        call(
            session, "at the present after one that gave up",
            [&] { buffer_present(back_end, buffer_double::CONSOLE, false); }, true);
    }
    check_fault("after a pause", present_fault(back_end, buffer.refused_before_resize));
    buffer.pending = {};  // the same present again, on the same buffer
    buffer.log.clear();
    buffer_present(back_end, buffer_double::CONSOLE, false);
    for (const std::string& made : buffer.log) {
        if (made.compare(0, 6, "cursor") != 0) {
            fail("a second present of the same model made a call: " + made, {}, {});
        }
    }
}

void resize(BufferSession& session, int columns, int rows, buffer_double::Resize kind) {
    const BufferView& view = session.back_end.view;
    if (kind == buffer_double::Resize::conhost) {
        rows = buffer.rows;  // its window's height changes, not its buffer's
    }
    bool size_seen = columns == view.columns && rows == view.rows;
    if (size_seen && !session.written_unseen) {
        buffer_double::Buffer now = buffer;
        buffer = session.at_size_seen;
        buffer.history = now.history;
        buffer.history_programs = now.history_programs;
        buffer.scrolled = now.scrolled;
        buffer.scrolled_before_resize = now.scrolled.size();
        buffer.refused = now.refused;
        buffer.rows_at_look = now.rows_at_look;
        buffer.refused_before_resize = now.refused;
        buffer.pending = {};
    } else {
        if (size_seen) {
            columns = columns < 120 ? columns + 1 : columns - 1;
        }
        buffer_double::resize(columns, rows, kind);
    }
}

// A resize before the (skip + 1)th console call from now on. Its size is
// not the buffer's, or it would be no resize. Nor is it the size the back
// end last saw: a buffer given that size back could not be told from one
// never resized.
void resize_between_calls(BufferSession& session, int columns, int rows, int skip,
                          buffer_double::Resize kind) {
    const BufferView& view = session.back_end.view;
    if (kind == buffer_double::Resize::conhost) {
        rows = buffer.rows;
    }
    while ((columns == view.columns && rows == view.rows) ||
           (columns == buffer.columns && rows == buffer.rows)) {
        columns = columns % 120 + 1;
    }
    buffer.pending = {"", skip, columns, rows, kind};
}

// Ctrl-C, on the handler's thread.
void interrupt(BufferSession& session) {
    buffer.pending = {};  // the picture before and after is compared
    Rows before = buffer_double::shown();
    BufferBackEnd& back_end = session.back_end;
    call(session, "at Ctrl-C", [&] { buffer_interrupt(back_end, buffer_double::CONSOLE); });
    check_after_ctrl_c(back_end, before);
}

}  // namespace

int fuzz_buffer(Input& input, int columns, int rows) {
    static BufferSession session;
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    start_buffer_back_end(session.back_end, buffer_double::CONSOLE);
    move_cursor(session.back_end.screen, 0, 0);  // as the program starts
    session.at_size_seen = buffer;
    session.written_unseen = false;
    BufferBackEnd& back_end = session.back_end;
    input.byte();  // the earlier lines, which the double holds anyway
    input.byte();
    input.byte();
    Steps steps;
    steps.text = [&](const std::string& text) {
        call(session, "after a text",
             [&] { write_text(back_end.screen, text.data(), text.size(), &back_end.covered); });
    };
    steps.move = [&](Position at) {
        call(session, "after a move", [&] { move_cursor(back_end.screen, at.x, at.y); });
    };
    steps.frame = [] { pause(session, true); };
    steps.resize = [](Input& input) {
        int how = input.byte();
        int new_columns = input.number(1, 120);
        int new_rows = input.number(1, 40);
        if (how % 8 == 7) {
            int skip = input.number(0, 15);
            resize_between_calls(session, new_columns, new_rows, skip,
                                 buffer_double::RESIZE_KINDS[input.byte() % 2]);
            return;
        }
        resize(session, new_columns, new_rows, buffer_double::RESIZE_KINDS[how / 8 % 2]);
        if (how % 2 == 0) {
            pause(session, true);
        }
    };
    steps.stop = steps.resize;
    steps.resume = [] { pause(session, false); };  // a pause whose last look is recent
    steps.interrupt = [](Input&) { interrupt(session); };
    steps.forget = steps.frame;
    take_steps(input, steps);
    return 0;
}

}  // namespace fuzz
