// The Windows back end's choices (console/buffer_back_end.h) through whole
// runs, on the double of a console buffer (support/buffer_double.h). In
// this test program the console is the back end itself over the double,
// and its pauses run on a clock of the test's own (pause_with_looks), so
// that the buffer can be resized at any moment: between two pauses, in the
// walk, in the final pause, right before Ctrl-C. Wine's console keeps the
// size its pane had when it started, so this is where every change of size
// is checked.
#include "console/buffer_back_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/window.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"
#include "support/model_view.h"

namespace {

using buffer_double::buffer;
using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Something that happens to the console at a moment of the run, in
// milliseconds from its start: a resize, or Ctrl-C (columns 0).
struct Event {
    int at;
    int columns;
    int rows;
};

struct Run {
    BufferBackEnd back_end;
    std::vector<Event> events;
    std::size_t next_event = 0;
    Clock::time_point start = Clock::time_point(milliseconds(1000000));
    Clock::time_point current = start;
    PauseSchedule<Clock::time_point> schedule = {};
    Clock::time_point last_look = start - milliseconds(100);
    int pauses = 0;
    bool interrupted = false;
    int refused_before_resize = 0;  // the console's refusals before the last resize
} run;

void fail_with(const std::string& what) {
    ADD_FAILURE() << what << " at " << (run.current - run.start) / milliseconds(1) << " ms";
}

void fail_if(const std::string& fault) {
    if (!fault.empty()) {
        fail_with(fault);
    }
}

// Checks each call into the back end (support/back_end_checks.h).
template <typename Call>
void checking_history(Call call, bool present = false) {
    BeforeCall before = before_call(run.back_end, present);
    call();
    fail_if(call_fault(before, run.back_end));
    buffer.faults.clear();
}

void present(bool look) {
    checking_history([&] { back_end_present(run.back_end, buffer_double::CONSOLE, look); }, true);
    fail_if(present_fault(run.back_end, run.refused_before_resize));
}

// The events due by then, in order.
void happen_until(Clock::time_point until) {
    while (run.next_event < run.events.size() &&
           run.start + milliseconds(run.events[run.next_event].at) <= until) {
        const Event& event = run.events[run.next_event++];
        run.current = std::max(run.current, run.start + milliseconds(event.at));
        if (event.columns == 0) {
            back_end_interrupt(run.back_end, buffer_double::CONSOLE);
            run.interrupted = true;
            const Screen& model = run.back_end.screen;
            int under = model.lowest_drawn_row + 1 - run.back_end.view.top;
            int row = under < 0 ? 0 : under < buffer.rows ? under : buffer.rows - 1;
            EXPECT_EQ(buffer.cursor, (Position{0, row})) << "after Ctrl-C";
        } else {
            buffer_double::resize_with_junk(event.columns, event.rows);
            run.refused_before_resize = buffer.refused;
        }
    }
}

struct TestClock {
    using time_point = Clock::time_point;
    using duration = Clock::duration;
    time_point now() const { return run.current; }
    void wait_until(time_point end) {
        happen_until(end);
        run.current = std::max(run.current, end);
    }
} test_clock;

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    checking_history([&] { back_end_set_cursor(run.back_end, x, y); });
}

void print_text(const char* format, ...) {
    char text[1024];
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    checking_history([&] {
        back_end_print(run.back_end, buffer_double::CONSOLE, text,
                       static_cast<std::size_t>(length));
    });
}

void pause_ms(std::int32_t milliseconds_to_pause) {
    present(false);
    pause_with_looks(run.schedule, test_clock, milliseconds(milliseconds_to_pause),
                     milliseconds(100), run.last_look, [] { present(true); });
    ++run.pauses;
}

namespace {

struct Case {
    const char* name;
    int columns;
    int rows;
    std::vector<Event> events;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ResizedConsole : public ::testing::TestWithParam<Case> {};

// The built-in run, with the events of the case. Checked as it goes; at the
// end, the buffer shows the final window (a small one nothing else), and
// the run's pauses kept to their schedule.
TEST_P(ResizedConsole, ShowsTheModelsWindowAtEveryStep) {
    const Case& c = GetParam();
    buffer_double::start_with_earlier_text(c.columns, c.rows);
    start_checks();
    run.events = c.events;
    start_buffer_back_end(run.back_end, buffer_double::CONSOLE);
    std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
    load_layout(maze, BUILTIN_LAYOUT);
    EXPECT_EQ(run_maze(maze), 0);
    happen_until(run.current + milliseconds(1000000));
    EXPECT_EQ(run.pauses, 743);
    EXPECT_EQ(run.current - run.start, milliseconds(39100));
    if (!run.interrupted) {
        present(true);
    }
}

const Case CASES[] = {
    {"120x30 shrunk to 40x7 between two pauses of the walk", 120, 30, {{10000, 40, 7}}},
    {"100x24, narrower in the final pause", 100, 24, {{38000, 90, 24}}},
    {"80x24, narrower in the final pause", 80, 24, {{38000, 72, 24}}},
    {"80x24, wider in the final pause", 80, 24, {{38000, 100, 24}}},
    {"60x12 grown to 120x40 and shrunk again", 60, 12, {{10000, 120, 40}, {20030, 60, 12}}},
    {"Ctrl-C right after a shrink", 80, 30, {{20010, 40, 7}, {20011, 0, 0}}},
    {"Ctrl-C right after a growth", 40, 7, {{20010, 120, 40}, {20011, 0, 0}}},
    {"80x30 shrunk to 80x21, where the panel's moves are taken", 80, 30, {{5000, 80, 21}}},
    {"resized twice between two looks", 100, 30, {{9990, 60, 12}, {10010, 100, 30}}},
    {"80x24 widened as the walk's last pause ends", 80, 24, {{37099, 100, 24}}},
};

INSTANTIATE_TEST_SUITE_P(Schedules, ResizedConsole, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
