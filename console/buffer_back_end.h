// The Windows back end's choices, free of kernel32, so that the tests can
// run them on a double of a console. It decides what goes out as it comes,
// and what goes only into the screen model. It decides when the buffer's
// size is looked at, what a refused call does, how a pause runs, and where
// Ctrl-C leaves the cursor. What each call does in each state is in the
// table at the top of buffer_view.h. console_windows.cpp hands in its
// console calls and its clock, and keeps the lock that the Ctrl-C handler's
// thread needs. docs/architecture.md tells why.
#pragma once

#include <chrono>
#include <cstddef>

#include "console/buffer_view.h"
#include "console/pause_schedule.h"
#include "console/screen.h"

struct BufferBackEnd {
    Screen screen;
    BufferView view;
    bool interrupted;  // by Ctrl-C: nothing more is drawn
};

// Starts the model anew, and looks at the buffer as the program finds it.
// A size that cannot be read is taken for 80 x 24.
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console);

// Moves the model's cursor alone; nothing after Ctrl-C. Text goes out at
// the model's positions, and the console's cursor goes where it waits at the
// next present.
void buffer_set_cursor(BufferBackEnd& back_end, int x, int y);

// Writes the program's text (UTF-8) into the model; nothing after Ctrl-C.
// On a known buffer large enough for the drawing, the text goes out at once
// (write_changes), and a newline below the bottom row scrolls the buffer.
// On any other, the next present shows it.
void buffer_print(BufferBackEnd& back_end, const BufferConsole& console, const char* text,
                  std::size_t length);

// Brings the buffer up to date with the model; nothing after Ctrl-C. It
// looks at the size first when look_first is set. After a refusal it looks,
// and presents once more.
void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first);

// At exit: a look at the size, and a present. The final pause's last look
// may come up to 100 ms before its end, so a resize after it is painted here.
// Nothing after Ctrl-C.
void buffer_present_at_exit(BufferBackEnd& back_end, const BufferConsole& console);

// How often a pause looks at the buffer's size.
constexpr std::chrono::milliseconds SIZE_LOOK_INTERVAL(100);

// The pauses' schedule, and when the size was last looked at, on the clock
// the pauses keep to.
template <typename TimePoint>
struct PauseTiming {
    PauseSchedule<TimePoint> schedule;
    TimePoint last_look;
};

// Starts the timing of a run's pauses: the first pause looks at once.
template <typename TimePoint>
void start_pause_timing(PauseTiming<TimePoint>& timing, TimePoint now) {
    timing.schedule = {};
    timing.last_look = now - SIZE_LOOK_INTERVAL;
}

// A pause. The model's changes go out at once. Then, until the pause ends on
// its schedule, the size is looked at whenever the last look is
// SIZE_LOOK_INTERVAL old, and a present follows each look. So a resized
// buffer is painted again within 100 ms of pausing. `clock` gives now() and
// wait_until(time point): the platform's clock, or a test's. locked(call)
// makes the call where Ctrl-C's handler cannot come between.
template <typename Clock, typename Locked>
void buffer_pause(BufferBackEnd& back_end, const BufferConsole& console, Clock& clock,
                  PauseTiming<typename Clock::time_point>& timing, std::chrono::milliseconds length,
                  Locked locked) {
    locked([&] { buffer_present(back_end, console, false); });
    pause_with_looks(timing.schedule, clock, length, SIZE_LOOK_INTERVAL, timing.last_look,
                     [&] { locked([&] { buffer_present(back_end, console, true); }); });
}

// Ctrl-C: nothing more is drawn. It looks at the size, and puts the cursor
// at column 0 of the row under the drawing, clamped into the buffer as it
// is now (buffer_row_under_drawing).
void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console);
