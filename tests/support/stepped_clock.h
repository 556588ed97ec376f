// A clock that a test moves, for the back end's pauses. now() is the time
// reached so far. wait_until(end) first makes happen what the test has due
// before end, such as a resize or Ctrl-C. Then it moves the clock to end.
#pragma once

#include <algorithm>
#include <chrono>

struct SteppedClock {
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;

    time_point* current;
    void (*happen_until)(time_point until, bool at_then);

    time_point now() const { return *current; }
    void wait_until(time_point end) {
        happen_until(end, false);
        *current = std::max(*current, end);
    }
};
