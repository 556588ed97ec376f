#include "console/pause_schedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

Clock::time_point at(int ms) {
    return Clock::time_point(milliseconds(ms));
}

// Pauses of 50 ms, with made-up readings of the clock as each begins.
TEST(PauseSchedule, KeepsToTheScheduleAndStartsAnewAfterAStall) {
    struct Case {
        const char* what;
        int now;
        int ends;
    };
    const Case cases[] = {
        {"the first pause starts the schedule", 1000, 1050},
        {"drawing time is absorbed, not added", 1062, 1100},
        {"a pause that starts late still ends on time", 1149, 1150},
        {"held up by less than a pause: the next one is shorter", 1190, 1200},
        {"held up by more than a pause: start from now", 5000, 5050},
        {"and keep the new schedule", 5051, 5100},
    };
    PauseSchedule<Clock::time_point> schedule = {};
    for (const Case& c : cases) {
        EXPECT_EQ(next_pause_end(schedule, at(c.now), milliseconds(50)), at(c.ends)) << c.what;
        EXPECT_EQ(schedule.last_end, at(c.ends)) << c.what;
    }
}

TEST(PauseSchedule, APauseOfItsOwnLengthFollowsTheOneBefore) {
    PauseSchedule<Clock::time_point> schedule = {true, at(37100)};
    EXPECT_EQ(next_pause_end(schedule, at(37101), milliseconds(2000)), at(39100));
}

}  // namespace
