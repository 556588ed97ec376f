// The schedule that the pauses keep to, in both back ends, on whichever
// monotonic clock the platform has.
#pragma once

#include <chrono>

// A std::chrono clock over a function that reads a monotonic clock in
// nanoseconds. The library's steady_clock is not used: MinGW's reads the
// system time, which is neither steady nor fine enough, and on Linux reading
// it loads the whole C++ runtime library, whose start-up allocates.
template <long long (*read_nanoseconds)()>
struct NanosecondClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<NanosecondClock>;
    static constexpr bool is_steady = true;
    static time_point now() { return time_point(duration(read_nanoseconds())); }
};

// When a pause of the given length that starts now should end, given when the
// previous pause was due to end (null before the first). Each pause ends
// exactly one length after the previous one was due, so the time spent
// drawing between pauses is absorbed instead of adding up. A run held up for
// longer than a pause (stopped with Ctrl-Z, say) starts a new schedule from
// now rather than racing to catch up.
template <typename TimePoint>
TimePoint next_pause_end(const TimePoint* previous_end, TimePoint now,
                         typename TimePoint::duration length) {
    if (previous_end == nullptr || *previous_end + length < now) {
        return now + length;
    }
    return *previous_end + length;
}
