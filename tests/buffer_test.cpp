// The Windows back end (console/buffer.h) through whole runs, on the double
// of a console buffer (support/buffer_double.h). In this test program the
// console API is the back end itself, over the double. Its pauses are the
// back end's own (buffer_pause), on a clock the test moves. So the buffer can be resized at any
// moment: between two pauses, in the walk, in the final pause, right before Ctrl-C. Each case runs
// in each of the ways a console resizes its buffer. Wine's console keeps the size its pane had when
// it started, so the end-to-end tests cannot resize it: changes of size are checked here. Then come
// the back end's promises for any text at any cursor, and for a console that refuses a call in the
// middle of one.
#include "console/buffer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/run.h"
#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/screen.h"
#include "console/window.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"
#include "support/model_view.h"
#include "support/run_figures.h"
#include "support/stepped_clock.h"

namespace {

using buffer_double::buffer;
using Rows = std::vector<std::string>;
using stepped_clock::current;

// Nanoseconds of that many milliseconds.
constexpr long long ms(long long milliseconds) {
    return milliseconds * 1000000;
}
constexpr long long RUN_TIME = ms(BUILTIN_RUN_TIME.count());

// Something that happens to the console at a moment of the run, in
// milliseconds from its start: a resize, or Ctrl-C (columns 0). A resize
// with before_call waits for the first console call from then on whose log
// entry starts so. It comes right before that call.
struct Event {
    int at;
    int columns;
    int rows;
    const char* before_call = nullptr;
};

// The whole run under test: the back end, the events still to come, the
// test's clock, and what the checks have seen.
struct ProgramRun {
    BufferBackEnd back_end;
    std::vector<Event> events;
    buffer_double::Resize kind = buffer_double::Resize::conpty;
    std::size_t next_event = 0;
    long long start = ms(1000000);
    int pauses = 0;
    bool interrupted = false;
    std::size_t calls_at_interrupt = 0;  // in the double's log
    int refused_before_resize = 0;       // the console's refusals before the last resize
    long long last_resize = start;
    // When a present first found the buffer at its size after the last resize.
    long long caught_up = start;
} program;

void fail_with(const std::string& what) {
    ADD_FAILURE() << what << " at " << (current - program.start) / ms(1) << " ms";
}

void fail_if(const std::string& fault) {
    if (!fault.empty()) {
        fail_with(fault);
    }
}

// Checks each call into the back end (support/back_end_checks.h). Unless
// Ctrl-C came, a call the console refuses must be followed by a look at its
// size within the same call. The refusal tells of a resize, which must not
// wait for the next scheduled look.
template <typename Call>
void checking_history(Call call, bool present = false) {
    BeforeCall before = before_call(program.back_end, present);
    call();
    fail_if(call_fault(before, program.back_end));
    bool refused = false;
    for (std::size_t i = before.calls; i < buffer.log.size(); ++i) {
        refused |= buffer.log[i].find("(refused)") != std::string::npos;
        refused &= buffer.log[i] != "look";
    }
    if (refused && !program.back_end.interrupted) {
        fail_with("a refused call, and no look at the buffer after it");
    }
    buffer.faults.clear();
}

// A present, as buffer_pause makes it.
template <typename Present>
void checking_present(Present present) {
    bool caught_up = buffer_known(program.back_end.view);
    checking_history(present, true);
    fail_if(present_fault(program.back_end, program.refused_before_resize));
    if (!caught_up && buffer_known(program.back_end.view)) {
        program.caught_up = current;
    }
}

// Makes the events due before `until` happen, in order; with at_then, those
// due at `until` too. A wait takes those due before its end. So an event due
// as a pause ends comes after the pause's last look. The program's next
// call takes it, right before it is made.
void happen_until(long long until, bool at_then = false) {
    while (program.next_event < program.events.size() &&
           (program.start + ms(program.events[program.next_event].at) < until ||
            (at_then && program.start + ms(program.events[program.next_event].at) == until))) {
        const Event& event = program.events[program.next_event++];
        current = std::max(current, program.start + ms(event.at));
        if (event.columns == 0) {
            buffer_interrupt(program.back_end, buffer_double::CONSOLE);
            program.interrupted = true;
            program.calls_at_interrupt = buffer.log.size();
            EXPECT_EQ(buffer.cursor, cursor_after_ctrl_c(program.back_end)) << "after Ctrl-C";
        } else {
            if (event.before_call != nullptr) {
                buffer.pending = {event.before_call, 0, event.columns, event.rows, program.kind};
            } else {
                buffer_double::resize(event.columns, event.rows, program.kind);
            }
            program.refused_before_resize = buffer.refused;
            program.last_resize = current;
        }
    }
}

// A present of a pause, checked.
void present(bool look) {
    checking_present([look] { buffer_present(program.back_end, buffer_double::CONSOLE, look); });
}

BufferPauses pauses;

// The back end and its pauses, at the test clock's start.
void start_back_end() {
    start_buffer_back_end(program.back_end, buffer_double::CONSOLE);
    current = program.start;
    stepped_clock::happen_until = [](long long until) { happen_until(until); };
    pauses = {stepped_clock::now, stepped_clock::wait_until, present, {}, current - LOOK_INTERVAL};
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    happen_until(current, true);
    checking_history([&] { move_cursor(program.back_end.screen, x, y); });
}

void print_text(const char* format, ...) {
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, format, arguments);
    va_end(arguments);
    happen_until(current, true);
    checking_history(
        [&] { write_text(program.back_end.screen, text, length, &program.back_end.covered); });
}

void pause_ms(std::int32_t milliseconds_to_pause) {
    happen_until(current, true);
    buffer_pause(pauses, ms(milliseconds_to_pause));
    ++program.pauses;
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

using buffer_double::Resize;

class ResizedConsole : public ::testing::TestWithParam<std::tuple<Case, Resize>> {};

std::string trimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// A line of the drawing, as a buffer that wide shows it, that the lines
// hold more often than the drawing does; "" if there is none.
std::string repeated_drawing_line(const Rows& lines, int columns) {
    const Screen& model = program.back_end.screen;
    std::map<std::string, int> in_drawing;
    for (int row = 0; row <= model.lowest_drawn_row; ++row) {
        ++in_drawing[expected_line(model, columns, row)];
    }
    std::map<std::string, int> held;
    for (const std::string& line : lines) {
        auto drawn = in_drawing.find(trimmed(line));
        if (drawn != in_drawing.end() && !drawn->first.empty() &&
            ++held[drawn->first] > drawn->second) {
            return drawn->first;
        }
    }
    return "";
}

// The built-in run on a buffer of that size holding earlier text, with
// those events, under that kind of resize. Every call and every present is
// checked as it goes. The pauses keep to their schedule.
void run_program(int columns, int rows, const std::vector<Event>& events, Resize kind) {
    program = decltype(program)();
    program.kind = kind;
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    program.events = events;
    start_back_end();
    std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
    load_layout(maze, BUILTIN_LAYOUT);
    EXPECT_EQ(run_maze(maze), 0);
    // The program ends as main returns: its present at exit comes after
    // whatever was due by then.
    happen_until(current + ms(1000000));
    present(true);
    EXPECT_EQ(program.pauses, BUILTIN_PAUSES);
    EXPECT_EQ(current - program.start, RUN_TIME);
}

// The built-in run, with the events of the case, in each of the ways a
// console resizes. Every call is checked as it goes. At the end:
//   - the pauses kept to their schedule;
//   - a present caught up with the last resize within a look's interval;
//   - the verdict shows once, on the row above the cursor. On a buffer too
//     short for row 24, its newline scrolled, and the cursor's row is blank;
//   - no line of the drawing is more often in the buffer, or in its
//     history, than in the drawing.
// After Ctrl-C, nothing more reaches the console.
TEST_P(ResizedConsole, ShowsTheModelsWindowAtEveryStep) {
    const Case& c = std::get<0>(GetParam());
    run_program(c.columns, c.rows, c.events, std::get<1>(GetParam()));
    if (program.interrupted) {
        EXPECT_EQ(buffer.log.size(), program.calls_at_interrupt) << "a call after Ctrl-C";
        return;
    }
    EXPECT_LE(program.caught_up - program.last_resize, LOOK_INTERVAL) << "a resize seen late";

    const std::string verdict = "출구가 있다.";
    int under_verdict = std::min(VERDICT_ROW + 1, buffer.rows - 1);
    Rows shown = buffer_double::shown();
    for (int y = 0; y < buffer.rows; ++y) {
        bool holds_verdict = shown[y].find(verdict) != std::string::npos;
        EXPECT_EQ(holds_verdict, y == under_verdict - 1) << "row " << y << ": " << shown[y];
    }
    EXPECT_EQ(buffer.cursor, (Position{0, under_verdict}));
    if (under_verdict < VERDICT_ROW + 1) {
        // The row came up blank from under the bottom.
        EXPECT_EQ(trimmed(buffer_double::shown_at(under_verdict, 0, SCREEN_COLUMNS)), "");
    }
    EXPECT_EQ(repeated_drawing_line(shown, buffer.columns), "") << "in the buffer";
    EXPECT_EQ(repeated_drawing_line(buffer.history, buffer.columns), "") << "in the history";
}

// Moments of the run: the end of the walk, when the verdict is printed, a
// moment of the final pause, and its end, after its last look.
constexpr int WALK_END = static_cast<int>(BUILTIN_WALK_TIME.count());
constexpr int FINAL_PAUSE = WALK_END + 900;
constexpr int RUN_END = static_cast<int>(BUILTIN_RUN_TIME.count());

const Case CASES[] = {
    {"120x30 shrunk to 40x7 between two pauses of the walk", 120, 30, {{10000, 40, 7}}},
    {"100x24, narrower in the final pause", 100, 24, {{FINAL_PAUSE, 90, 24}}},
    {"80x24, narrower in the final pause", 80, 24, {{FINAL_PAUSE, 72, 24}}},
    {"80x24, wider in the final pause", 80, 24, {{FINAL_PAUSE, 100, 24}}},
    {"60x12 grown to 120x40 and shrunk again", 60, 12, {{10000, 120, 40}, {20030, 60, 12}}},
    {"Ctrl-C right after a shrink", 80, 30, {{20010, 40, 7}, {20011, 0, 0}}},
    {"Ctrl-C right after a growth", 40, 7, {{20010, 120, 40}, {20011, 0, 0}}},
    {"80x30 shrunk to 80x21, where the panel's moves are taken", 80, 30, {{5000, 80, 21}}},
    {"resized twice between two looks", 100, 30, {{9990, 60, 12}, {10010, 100, 30}}},
    {"115x37 resized three times between two looks of the walk",
     115,
     37,
     {{10010, 117, 39}, {10020, 116, 17}, {10030, 114, 38}}},
    {"80x30 shrunk to 80x12 and grown back between two looks of the final pause",
     80,
     30,
     {{FINAL_PAUSE + 10, 80, 12}, {FINAL_PAUSE + 20, 80, 30}}},
    {"80x24 widened as the walk's last pause ends", 80, 24, {{WALK_END - 1, 100, 24}}},
    {"80x25 shrunk to 80x24 in the final pause", 80, 25, {{FINAL_PAUSE, 80, 24}}},
    {"80x25 shrunk to 80x24 after the final pause's last look", 80, 25, {{RUN_END, 80, 24}}},
    {"100x25 narrowed to 80x25 after the final pause's last look", 100, 25, {{RUN_END, 80, 25}}},
    {"100x24 narrowed to 80x24 right before the verdict", 100, 24, {{WALK_END, 80, 24}}},
    {"80x23 grown to 80x24 in the final pause", 80, 23, {{FINAL_PAUSE, 80, 24}}},
    {"120x30 shrunk to 80x24 a few milliseconds before the verdict",
     120,
     30,
     {{WALK_END - 3, 80, 24}}},
    {"60x12 grown to 100x40 mid-walk", 60, 12, {{10030, 100, 40}}},
    {"80x30 resized nine times, one that holds the drawing among them, and left at 72x20",
     80,
     30,
     {{5000, 60, 12},
      {7500, 72, 12},
      {10000, 120, 12},
      {12500, 80, 15},
      {15000, 60, 40},
      {20000, 100, 40},
      {25000, 100, 20},
      {30000, 80, 7},
      {35000, 72, 20}}},
    {"60x12 narrowed to 40x12 between the look and the first write of the verdict's present",
     60,
     12,
     {{WALK_END, 40, 12, "write"}}},
    {"100x20 shrunk to 46x2 between the look and the first write of the verdict's present",
     100,
     20,
     {{WALK_END, 46, 2, "write"}}},
};

// Each case under each kind of console that its resizes resize. A conhost
// window keeps its buffer's height, so it takes the cases that change the
// width.
std::vector<std::tuple<Case, Resize>> runs_of_cases() {
    std::vector<std::tuple<Case, Resize>> runs;
    for (const Case& c : CASES) {
        for (Resize kind : buffer_double::RESIZE_KINDS) {
            bool resized = false;
            for (const Event& event : c.events) {
                resized |=
                    event.columns != 0 && (kind == Resize::conpty || event.columns != c.columns);
            }
            if (resized) {
                runs.emplace_back(c, kind);
            }
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Schedules, ResizedConsole, ::testing::ValuesIn(runs_of_cases()),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Resize>>& info) {
                             std::string name;
                             for (const char* p = std::get<0>(info.param).name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name + "_" + buffer_double::name_of(std::get<1>(info.param));
                         });

// ---- Any text, at any cursor --------------------------------------------------

// A fresh back end on a buffer of that size, holding earlier text.
void start_run(int columns, int rows) {
    program = decltype(program)();
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    start_back_end();
}

void print_checked(const std::string& text) {
    checking_history([&] {
        write_text(program.back_end.screen, text.data(), text.size(), &program.back_end.covered);
    });
}

std::string lines(int count) {
    std::string text;
    for (int line = 0; line < count; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    return text;
}

constexpr int LAST = -1;  // the last column, or row, where the cursor may wait

struct TextCase {
    const char* name;
    std::string before;  // written from (0, 0) first
    int x, y;
    std::string text;
    Position cursor;  // where the console's must wait after it
};

// Whatever the text and the cursor, every line that lands on the model's
// rows reaches the console. The cursor waits where the model's is, moved
// into the buffer. No arithmetic on a far cursor wraps around.
TEST(AnyText, ReachesTheConsoleWhereverTheCursorIs) {
    const TextCase cases[] = {
        {"60 lines from row -50", "", 0, -50, lines(60), {0, 10}},
        {"60 cells from column 2147483600", "", 2147483600, 0, std::string(60, 'a'), {LAST, 0}},
        {"a newline from row 2147483647", "", 0, 2147483647, "ab\ncd", {2, LAST}},
        {"a cursor at the smallest int under a window moved down",
         std::string(20, '\n'),
         -2147483647 - 1,
         -2147483647 - 1,
         "abc",
         {0, 0}},
    };
    for (const TextCase& c : cases) {
        for (Position size : {Position{100, 40}, Position{40, 20}}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
            start_run(size.x, size.y);
            print_checked(c.before);
            checking_history([&] { move_cursor(program.back_end.screen, c.x, c.y); });
            print_checked(c.text);
            present(true);
            Position expected = {c.cursor.x == LAST ? size.x - 2 : c.cursor.x,
                                 c.cursor.y == LAST ? size.y - 1 : c.cursor.y};
            EXPECT_EQ(buffer.cursor, expected);
        }
    }
}

struct CoverCase {
    const char* name;
    int x, y;
    std::string text;  // ASCII, maybe with one "\n"
};

// On a buffer large enough for the drawing, every cell a text covers shows
// the text at the next present. Its blanks show too, over whatever the
// buffer held there. The cells around it keep the earlier program's lines.
// The same text again at the same place, after a present, must still show.
TEST(AnyText, ShowsEveryCellItCoversOnABufferThatHoldsTheDrawing) {
    const CoverCase cases[] = {
        {"two blanks at (0, 0)", 0, 0, "  "},
        {"blanks inside a text", 10, 3, "a   b"},
        {"blanks ending a row and starting the next", 70, 5, "x  \n  y"},
        {"blanks under the drawing's rows", 0, 27, "   "},
    };
    for (const CoverCase& c : cases) {
        for (Position size : {Position{100, 40}, Position{80, 24}}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
            start_run(size.x, size.y);
            Rows expected = buffer_double::shown();
            int x = c.x;
            int y = c.y;
            for (char ch : c.text) {
                if (ch == '\n') {
                    x = 0;
                    ++y;
                } else if (y < size.y) {
                    expected[y][x++] = ch;
                }
            }
            for (int time = 0; time < 2; ++time) {
                checking_history([&] { move_cursor(program.back_end.screen, c.x, c.y); });
                print_checked(c.text);
                present(true);
                Rows shown = buffer_double::shown();
                for (int row = 0; row < size.y; ++row) {
                    EXPECT_EQ(shown[row], expected[row])
                        << "row " << row << ", written " << time + 1;
                }
            }
        }
    }
}

// ---- A console that refuses a call in the middle of one ------------------------

struct RefusalCase {
    const char* name;
    int columns, rows;
    buffer_double::PendingResize resize;
    std::size_t pushed;  // rows that a scroll pushes, as they leave the window before the refusal
    int walker_x = -1;   // an "X" there on the row above the verdict's, drawn with it
    const char* verdict = "verdict\n";
};

// The buffer shrinks between two of the back end's calls, and the console
// refuses the second. The checks of every call hold: nothing but a look
// comes right after the refusal, and nothing is written until the next
// present. No scroll pushes a row into the history but those that left the
// window before the refusal. What the console itself pushes at the resize
// is its own. The present then paints the buffer at its new size.
TEST(Refusal, IsHeededWhereverItComes) {
    const RefusalCase cases[] = {
        {"between the verdict's text and the look before its scroll",
         80,
         24,
         {"look", 0, 80, 20, Resize::conpty},
         0},
        {"between the verdict's scroll and the row that comes up",
         80,
         24,
         {"write", 1, 80, 20, Resize::conpty},
         1,
         -1,
         "verdict\nunder it"},
        {"between a present's first writes and the look before its scroll",
         80,
         20,
         {"look", 0, 80, 10, Resize::conpty},
         0},
        {"at a present's first write, past a pane narrowed from 60x12 to 40x12",
         60,
         12,
         {"write", 0, 40, 12, Resize::conhost},
         0,
         49},
        {"at a present's first write, below a buffer shrunk from 100x20 to 46x2",
         100,
         20,
         {"write", 0, 46, 2, Resize::conpty},
         0,
         49},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_run(c.columns, c.rows);
        print_checked(lines(VERDICT_ROW));
        present(true);
        std::size_t scrolled = buffer.scrolled.size();
        buffer.pending = c.resize;
        if (c.walker_x >= 0) {
            checking_history(
                [&] { move_cursor(program.back_end.screen, c.walker_x, VERDICT_ROW - 1); });
            print_checked("X");
            checking_history([&] { move_cursor(program.back_end.screen, 0, VERDICT_ROW); });
        }
        print_checked(c.verdict);
        present(false);
        EXPECT_EQ(buffer.rows, c.resize.rows) << "the resize came";
        EXPECT_EQ(buffer.scrolled.size(), scrolled + c.pushed);
        const Screen& model = program.back_end.screen;
        EXPECT_EQ(buffer_double::shown(), expected_rows(model, top_by_newlines(model, buffer.rows),
                                                        buffer.columns, buffer.rows));
    }
}

// ---- Whole runs at one size ------------------------------------------------

// The golden final screen, in a model of its own.
const Screen& golden_screen() {
    static Screen golden = [] {
        Screen screen;
        reset_screen(screen);
        std::ifstream file(std::string(GOLDEN_DIR) + "/final_screen.txt");
        EXPECT_TRUE(file) << "missing golden file";
        for (std::string line; std::getline(file, line);) {
            line += "\n";
            write_text(screen, line.data(), line.size());
        }
        return screen;
    }();
    return golden;
}

// What the history gained: the rows after the earlier program's.
Rows history_after_earlier_lines() {
    return Rows(buffer.history.begin() + buffer_double::EARLIER_HISTORY_LINES,
                buffer.history.end());
}

// A Windows Terminal pane or an editor's panel, whose buffer is the window.
// The sizes: narrower than the drawing, shorter, both, wider than the model
// and short, taller than the model, and as wide as the panel's last syllable.
class SmallBuffer : public ::testing::TestWithParam<Position> {};

// At the end it shows the bottom of the golden picture, cut at its edge, and
// the cursor under the verdict, on the window's bottom row if need be. The
// history gains one row, the one the verdict's newline pushes up: the
// panel's newlines all come before the first present.
TEST_P(SmallBuffer, ShowsTheBottomOfThePictureCutAtItsEdge) {
    const Position size = GetParam();
    run_program(size.x, size.y, {}, Resize::conpty);
    int top = std::max(ROW_UNDER_DRAWING + 1 - size.y, 0);
    EXPECT_EQ(buffer_double::shown(), expected_rows(golden_screen(), top, size.x, size.y));
    EXPECT_EQ(buffer.cursor, (Position{0, ROW_UNDER_DRAWING - top}));
    Rows pushed;
    if (top > 0) {
        pushed.push_back(expected_line(golden_screen(), size.x, top - 1));
    }
    EXPECT_EQ(history_after_earlier_lines(), pushed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBuffer,
                         ::testing::Values(Position{60, 30}, Position{72, 20}, Position{80, 15},
                                           Position{60, 12}, Position{79, 25}, Position{80, 23},
                                           Position{40, 7}, Position{1, 1}, Position{100, 20},
                                           Position{120, 12}, Position{60, 40}, Position{56, 12},
                                           Position{80, 7}),
                         [](const ::testing::TestParamInfo<Position>& info) {
                             return std::to_string(info.param.x) + "x" +
                                    std::to_string(info.param.y);
                         });

// On a buffer that holds the drawing, the earlier program's text beside the
// drawing and under the row where the cursor ends stays as it was, through
// the whole run. On 24 rows the verdict's newline scrolls all of it up one
// row, as the shell's own newline would; the row that comes up is blank.
TEST(BufferThatHoldsTheDrawing, KeepsTheEarlierTextBesideAndUnderIt) {
    for (Position size : {Position{100, 30}, Position{100, 24}, Position{120, 40}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        buffer_double::start_with_earlier_text(size.x, size.y);
        Rows before;
        for (int y = 0; y < size.y; ++y) {
            before.push_back(buffer_double::shown_at(y, 0, size.x));
        }
        before.push_back(std::string(static_cast<std::size_t>(size.x), ' '));
        run_program(size.x, size.y, {}, Resize::conpty);
        int scrolled = size.y < ROW_UNDER_DRAWING + 1 ? 1 : 0;
        for (int y = 0; y < size.y; ++y) {
            const std::string& earlier = before[static_cast<std::size_t>(y + scrolled)];
            EXPECT_EQ(buffer_double::shown_at(y, SCREEN_COLUMNS, size.x),
                      earlier.substr(SCREEN_COLUMNS))
                << "beside the drawing, row " << y;
            if (y > ROW_UNDER_DRAWING - scrolled) {
                EXPECT_EQ(buffer_double::shown_at(y, 0, size.x), earlier) << "under it, row " << y;
            }
        }
    }
}

// ---- The pauses ----------------------------------------------------------------

// A clock that the test moves: a wait takes it to its end at once, and
// `late` past it. A present with a look notes when it came.
struct PausedRun {
    long long now = ms(1000);
    long long late = 0;
    std::vector<long long> looks;
} paused;

BufferPauses start_paused_run(long long late) {
    paused = PausedRun();
    paused.late = late;
    return {[] { return paused.now; },
            [](long long end) { paused.now = std::max(paused.now, end) + paused.late; },
            [](bool look) {
                if (look) {
                    paused.looks.push_back(paused.now);
                }
            },
            {},
            paused.now - LOOK_INTERVAL};
}

// A 50 ms pause ends where its schedule ends, whether a look falls in it or
// not, and a look comes no sooner than 100 ms after the one before.
TEST(BufferPause, EndsOnItsScheduleWhateverTheLooks) {
    BufferPauses pauses = start_paused_run(0);
    for (int pause = 0; pause < 6; ++pause) {
        buffer_pause(pauses, ms(50));
        EXPECT_EQ(paused.now, ms(1050 + 50 * pause)) << "pause " << pause;
    }
    EXPECT_EQ(paused.looks, (std::vector<long long>{ms(1000), ms(1100), ms(1200), ms(1300)}));
}

// The final pause of 2 s looks at least every 100 ms, the last time within
// 100 ms of its end, and ends on time.
TEST(BufferPause, TheFinalPauseLooksEveryHundredMilliseconds) {
    BufferPauses pauses = start_paused_run(0);
    buffer_pause(pauses, ms(50));
    std::size_t before = paused.looks.size();
    buffer_pause(pauses, ms(2000));
    EXPECT_EQ(paused.now, ms(3050));
    ASSERT_GT(paused.looks.size(), before);
    long long last = paused.looks[before - 1];
    for (std::size_t i = before; i < paused.looks.size(); ++i) {
        EXPECT_LE(paused.looks[i] - last, ms(100)) << "look " << i;
        last = paused.looks[i];
    }
    EXPECT_LE(ms(3050) - last, ms(100));
}

// The run's 742 pauses of 50 ms and the final 2 s add up to 39.1 s. That
// holds on a clock that never jumps, with about one look every 100 ms. A
// clock that wakes 3 ms late each time ends the run just 3 ms later, and
// changes only a few looks.
TEST(BufferPause, TheRunsPausesAddUpToTheSchedule) {
    for (long long late : {ms(0), ms(3)}) {
        BufferPauses pauses = start_paused_run(late);
        for (int move = 0; move < BUILTIN_MOVES; ++move) {
            buffer_pause(pauses, ms(MOVE_PAUSE_MS));
        }
        buffer_pause(pauses, ms(FINAL_PAUSE_MS));
        EXPECT_EQ(paused.now - ms(1000), RUN_TIME + late) << "late " << late;
        EXPECT_GE(paused.looks.size(), 380u) << "late " << late;
        EXPECT_LE(paused.looks.size(), 392u) << "late " << late;
    }
}

}  // namespace
