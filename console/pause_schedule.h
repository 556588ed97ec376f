// The schedule that the pauses keep to, in both back ends, on whichever
// monotonic std::chrono clock the platform has.
#pragma once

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
