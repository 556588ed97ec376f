// A clock that a test moves, in nanoseconds, for the back end's pauses.
// now() is the time reached so far. wait_until(end) first makes happen what
// the test has due before end, such as a resize or Ctrl-C, then moves the
// clock to end.
#pragma once

#include <algorithm>

namespace stepped_clock {

inline long long current = 0;
inline void (*happen_until)(long long until) = [](long long) {};

inline long long now() {
    return current;
}

inline void wait_until(long long end) {
    happen_until(end);
    current = std::max(current, end);
}

}  // namespace stepped_clock
