// The Windows back end's choices, free of kernel32, so that the tests can
// run them on a double of a console: what goes out as it comes and what
// only into the screen model, when the buffer's size is looked at, what a
// refused call does, the pauses, and where Ctrl-C leaves the cursor.
// console_windows.cpp hands in its console calls and its clock, and keeps
// the lock that the Ctrl-C handler's thread needs. docs/architecture.md
// tells why.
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
void start_buffer_back_end(BufferBackEnd& back_end, const BufferConsole& console);

// Only the model's cursor moves: the console's goes where it waits, at a
// pause, and the text goes out at the model's positions.
void buffer_set_cursor(BufferBackEnd& back_end, int x, int y);

// The program's text, UTF-8: on a buffer large enough for the drawing and shows
// what the back end knows, out as it comes, the cells it changed; else
// into the model alone, for the next present.
void buffer_print(BufferBackEnd& back_end, const BufferConsole& console, const char* text,
                  std::size_t length);

// Brings the buffer up to date with the model, looking at its size first
// with look_first.
void buffer_present(BufferBackEnd& back_end, const BufferConsole& console, bool look_first);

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

// A pause: the model's changes go out at once, and until the pause's end on
// its schedule the buffer's size is looked at whenever the last look is
// SIZE_LOOK_INTERVAL old, with a present after each look, so that a
// resized buffer is painted again within that time. `clock` gives now() and
// wait_until(time point), the platform's or a test's. locked(call) makes a
// call where Ctrl-C's handler cannot come between.
template <typename Clock, typename Locked>
void buffer_pause(BufferBackEnd& back_end, const BufferConsole& console, Clock& clock,
                  PauseTiming<typename Clock::time_point>& timing, std::chrono::milliseconds length,
                  Locked locked) {
    locked([&] { buffer_present(back_end, console, false); });
    pause_with_looks(timing.schedule, clock, length, SIZE_LOOK_INTERVAL, timing.last_look,
                     [&] { locked([&] { buffer_present(back_end, console, true); }); });
}

// Ctrl-C: nothing more is drawn, and the cursor goes to column 0 of the row
// under the drawing, within the buffer as it is now.
void buffer_interrupt(BufferBackEnd& back_end, const BufferConsole& console);
