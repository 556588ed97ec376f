// The schedule that the pauses keep to, in both back ends, on whichever
// monotonic clock the platform has.
#pragma once

#include <chrono>

// A std::chrono clock over a function that reads a monotonic clock in
// nanoseconds. The library's steady_clock is not used. MinGW's reads the
// system time, which is neither steady nor fine enough. On Linux, reading it
// loads the whole C++ runtime library, whose start-up allocates.
template <long long (*read_nanoseconds)()>
struct NanosecondClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<NanosecondClock>;
    static constexpr bool is_steady = true;
    static time_point now() { return time_point(duration(read_nanoseconds())); }
};

// The schedule that successive pauses keep to. Each pause ends one length
// after the previous one was due to end. So the time spent drawing between
// pauses does not add up:
//   end = last_end + length
// Pauses of 50 ms due at 100 ms, drawn from 103 ms: the next ends at 150 ms.
// A run held up past last_end + length (stopped with Ctrl-Z, say) starts a new
// schedule, end = now + length, rather than racing to catch up.
template <typename TimePoint>
struct PauseSchedule {
    bool started;        // false before the first pause
    TimePoint last_end;  // when the last pause was due to end
};

// When a pause of the given length that starts now should end. The schedule
// keeps that as its last end.
template <typename TimePoint>
TimePoint next_pause_end(PauseSchedule<TimePoint>& schedule, TimePoint now,
                         typename TimePoint::duration length) {
    if (!schedule.started || schedule.last_end + length < now) {
        schedule.last_end = now + length;
    } else {
        schedule.last_end += length;
    }
    schedule.started = true;
    return schedule.last_end;
}

// One pause that looks at something on the way, such as the console's size.
// It ends when its schedule says, whatever the looks. It calls look() each
// time the last look is `interval` old, at the pause's start too, and never
// more often. It waits on `clock`, and moves the schedule and last_look.
// `clock` gives now() and wait_until(time point), which may wake early; a
// test passes a clock that it moves itself.
template <typename Clock, typename Look>
void pause_with_looks(PauseSchedule<typename Clock::time_point>& schedule, Clock& clock,
                      typename Clock::duration length, typename Clock::duration interval,
                      typename Clock::time_point& last_look, Look look) {
    typename Clock::time_point end = next_pause_end(schedule, clock.now(), length);
    for (;;) {
        typename Clock::time_point now = clock.now();
        if (now - last_look >= interval) {
            look();
            last_look = now;
        }
        if (now >= end) {
            return;
        }
        typename Clock::time_point next_look = last_look + interval;
        clock.wait_until(next_look < end ? next_look : end);
    }
}
