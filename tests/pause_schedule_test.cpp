#include "console/pause_schedule.h"

#include <gtest/gtest.h>

#include "support/run_figures.h"

namespace {

// Nanoseconds of a millisecond reading of the clock, or of a length.
long long at(long long ms) {
    return ms * 1000000;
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
    PauseSchedule schedule = {};
    for (const Case& c : cases) {
        EXPECT_EQ(next_pause_end(schedule, at(c.now), at(50)), at(c.ends)) << c.what;
        EXPECT_EQ(schedule.last_end, at(c.ends)) << c.what;
    }
}

TEST(PauseSchedule, APauseOfItsOwnLengthFollowsTheOneBefore) {
    const long long walk_end = at(BUILTIN_WALK_TIME.count());
    PauseSchedule schedule = {true, walk_end};
    EXPECT_EQ(next_pause_end(schedule, walk_end + at(1), at(FINAL_PAUSE_MS)),
              at(BUILTIN_RUN_TIME.count()));
}

}  // namespace
