#include "console/pause_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/run_figures.h"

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
    const Clock::time_point walk_end = Clock::time_point(BUILTIN_WALK_TIME);
    PauseSchedule<Clock::time_point> schedule = {true, walk_end};
    EXPECT_EQ(next_pause_end(schedule, walk_end + milliseconds(1), milliseconds(FINAL_PAUSE_MS)),
              Clock::time_point(BUILTIN_RUN_TIME));
}

// A clock that the test moves: a wait takes it to its end at once, plus
// whatever lateness the test asks for.
struct TestClock {
    using time_point = Clock::time_point;
    using duration = Clock::duration;
    time_point current = at(1000);
    duration lateness = duration::zero();
    int waits = 0;

    time_point now() const { return current; }
    void wait_until(time_point end) {
        ++waits;
        current = end > current ? end + lateness : current + lateness;
    }
};

struct PausedRun {
    TestClock clock;
    PauseSchedule<Clock::time_point> schedule = {};
    Clock::time_point last_look = at(-1000);  // long ago: the first pause looks
    std::vector<Clock::time_point> looks;

    void pause(int ms) {
        pause_with_looks(schedule, clock, milliseconds(ms), milliseconds(100), last_look,
                         [this] { looks.push_back(clock.now()); });
    }
};

// A 50 ms pause ends where its schedule ends, whether a look falls in it or
// not, and a look comes no sooner than 100 ms after the one before.
TEST(PauseWithLooks, EndsAtTheScheduleWhateverTheLooks) {
    PausedRun run;
    for (int pause = 0; pause < 6; ++pause) {
        run.pause(50);
        EXPECT_EQ(run.clock.now(), at(1050 + 50 * pause)) << "pause " << pause;
    }
    EXPECT_EQ(run.looks, (std::vector<Clock::time_point>{at(1000), at(1100), at(1200), at(1300)}));
}

// The final pause of 2 s looks at least every 100 ms, and ends on time.
TEST(PauseWithLooks, TheFinalPauseLooksEveryHundredMilliseconds) {
    PausedRun run;
    run.pause(50);
    std::size_t before = run.looks.size();
    run.pause(2000);
    EXPECT_EQ(run.clock.now(), at(3050));
    ASSERT_GT(run.looks.size(), before);
    Clock::time_point last = run.looks[before - 1];
    for (std::size_t i = before; i < run.looks.size(); ++i) {
        EXPECT_LE(run.looks[i] - last, milliseconds(100)) << "look " << i;
        last = run.looks[i];
    }
    EXPECT_GE(at(3050) - last, milliseconds(0));
    EXPECT_LE(at(3050) - last, milliseconds(100));
}

// The run's 742 pauses of 50 ms and the final 2 s add up to the schedule's
// 39.1 s on a clock that never jumps. There is about one look every 100 ms,
// so about 391. A clock that wakes 3 ms late each time ends the run just 3 ms
// later, and changes only a few looks.
TEST(PauseWithLooks, TheRunsPausesAddUpToTheSchedule) {
    for (int late : {0, 3}) {
        PausedRun run;
        run.clock.lateness = milliseconds(late);
        for (int move = 0; move < BUILTIN_MOVES; ++move) {
            run.pause(MOVE_PAUSE_MS);
        }
        run.pause(FINAL_PAUSE_MS);
        EXPECT_EQ(run.clock.now() - at(1000), BUILTIN_RUN_TIME + milliseconds(late))
            << "late " << late;
        EXPECT_GE(run.looks.size(), 380u) << "late " << late;
        EXPECT_LE(run.looks.size(), 392u) << "late " << late;
    }
}

}  // namespace
