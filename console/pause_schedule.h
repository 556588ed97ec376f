// The schedule that the pauses keep to, in both back ends, in nanoseconds
// of whichever monotonic clock the platform has.
#pragma once

// Each pause ends one length after the previous one was due to end. So the
// time spent drawing between pauses does not add up:
//   end = last_end + length
// Pauses of 50 ms due at 100 ms, drawn from 103 ms: the next ends at 150 ms.
// A run held up past last_end + length (stopped with Ctrl-Z, say) starts a new
// schedule, end = now + length, rather than racing to catch up.
struct PauseSchedule {
    bool started;        // false before the first pause
    long long last_end;  // when the last pause was due to end
};

// When a pause of that length that starts now should end. The schedule keeps
// that as its last end.
inline long long next_pause_end(PauseSchedule& schedule, long long now, long long length) {
    if (!schedule.started || schedule.last_end + length < now) {
        schedule.last_end = now + length;
    } else {
        schedule.last_end += length;
    }
    schedule.started = true;
    return schedule.last_end;
}
