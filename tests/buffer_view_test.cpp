// What the Windows back end shows on a console screen buffer, checked on a
// double of one: cells (two for a wide character), a cursor and a
// scrollback, a size the test changes, and a record of every call that
// would have gone wrong on a real console (a write past the right edge,
// which wraps there; a cursor outside the buffer, where it cannot go).
#include "console/buffer_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "support/model_view.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

using Rows = std::vector<std::string>;

struct BufferDouble {
    int columns = 0;
    int rows = 0;
    std::vector<std::vector<std::string>> cells;  // UTF-8 of each cell; "" for a right half
    Rows scrollback;
    Position cursor = {0, 0};
    int calls = 0;
    std::vector<std::string> faults;

    void resize(int new_columns, int new_rows, const std::string& fill) {
        columns = new_columns;
        rows = new_rows;
        cells.assign(rows, std::vector<std::string>(columns, fill));
    }
    Rows shown() const {
        Rows text;
        for (const auto& row : cells) {
            std::string line;
            for (const std::string& cell : row) {
                line += cell;
            }
            text.push_back(line);
        }
        return text;
    }
} buffer;

void write_at(int x, int y, const char* text, std::size_t length) {
    ++buffer.calls;
    if (y < 0 || y >= buffer.rows) {
        buffer.faults.push_back("a write on row " + std::to_string(y));
        return;
    }
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        int width = display_width(code_point);
        if (x < 0 || x + width > buffer.columns) {
            buffer.faults.push_back("a write past the edge on row " + std::to_string(y));
            return;
        }
        char utf8[4];
        buffer.cells[y][x] = std::string(utf8, encode_utf8(code_point, utf8));
        if (width == 2) {
            buffer.cells[y][x + 1] = "";
        }
        x += width;
    }
}

void set_cursor_position(int x, int y) {
    ++buffer.calls;
    if (x < 0 || x >= buffer.columns || y < 0 || y >= buffer.rows) {
        buffer.faults.push_back("the cursor sent outside, to row " + std::to_string(y));
    }
    buffer.cursor = {x, y};
}

void scroll_up(int lines) {
    ++buffer.calls;
    for (int i = 0; i < lines; ++i) {
        std::string top;
        for (const std::string& cell : buffer.cells.front()) {
            top += cell;
        }
        top.erase(top.find_last_not_of(' ') + 1);
        buffer.scrollback.push_back(top);
        buffer.cells.erase(buffer.cells.begin());
        buffer.cells.push_back(std::vector<std::string>(buffer.columns, " "));
    }
}

constexpr BufferConsole DOUBLE = {write_at, set_cursor_position, scroll_up};

// What a buffer of that size shows of the model, as a VT terminal would.
Rows window_of(const Screen& screen, int columns, int rows, int top) {
    TerminalView view = {};
    view.columns = columns;
    view.rows = rows;
    view.top = top;
    return expected_rows(screen, view);
}

std::string trimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The golden final screen in a model of its own, the cursor under it.
const Screen& golden_screen() {
    static Screen screen = [] {
        Screen golden;
        reset_screen(golden);
        for (const std::string& line : read_golden("final_screen.txt")) {
            write_text(golden, line.data(), line.size());
            write_text(golden, "\n", 1);
        }
        return golden;
    }();
    return screen;
}

struct Size {
    int columns;
    int rows;
};

// The built-in run, with the buffer looked at and brought up to date at
// every pause as the back end does. At a pause of the schedule the buffer
// takes its size, holding whatever the console made of it ("?"), and must
// show the picture whole again right after the update. Returns the view.
int update_calls;  // calls that the updates made, in the whole run

BufferView run_with_sizes(const std::vector<std::pair<int, Size>>& schedule) {
    BufferView view = {};
    buffer = BufferDouble();
    update_calls = 0;
    std::size_t next = 0;
    int pause = 0;
    virtual_console::keep_screens(false);
    virtual_console::on_pause([&](std::int32_t) {
        bool resized = next < schedule.size() && schedule[next].first == pause;
        if (resized) {
            Size size = schedule[next++].second;
            buffer.resize(size.columns, size.rows, pause == 0 ? " " : "?");
        }
        look_at_buffer(view, buffer.columns, buffer.rows);
        const Screen& model = virtual_console::model();
        int calls_before = buffer.calls;
        update_buffer(model, view, DOUBLE);
        update_calls += buffer.calls - calls_before;
        std::string when = "pause " + std::to_string(pause);
        if (holds_drawing(view)) {
            // The program's own text goes out as it comes, and the double
            // gets it at the pause. After a resize, the update alone must
            // have painted the drawing again, across the model's width.
            Rows picture = window_of(model, buffer.columns, buffer.rows, 0);
            for (int y = 0; y <= model.lowest_drawn_row && y < buffer.rows; ++y) {
                if (resized && pause > 0) {
                    ASSERT_EQ(buffer.shown()[y].substr(0, SCREEN_COLUMNS),
                              picture[y].substr(0, SCREEN_COLUMNS))
                        << when << ", row " << y;
                }
                write_at(0, y, picture[y].data(), picture[y].size());
            }
        } else {
            ASSERT_EQ(buffer.shown(), window_of(model, buffer.columns, buffer.rows, view.top))
                << when;
            int cursor_y = model.cursor_y - view.top;
            ASSERT_EQ(buffer.cursor.y, cursor_y < 0 ? 0 : cursor_y) << when;
        }
        ++pause;
    });
    Grid grid;
    fill_builtin_grid(grid);
    run_maze(grid.cells());
    EXPECT_EQ(pause, 743);
    return view;
}

// The top of a buffer of that many rows at the end, and what it shows.
int final_top(int rows) {
    return window_top(golden_screen(), rows);
}

// A Windows Terminal pane or an editor's panel, whose buffer is the window.
class SmallBuffer : public ::testing::TestWithParam<Size> {};

TEST_P(SmallBuffer, ShowsTheBottomOfThePictureCutAtItsEdge) {
    expect_first_walk_in_process();
    const Size size = GetParam();
    BufferView view = run_with_sizes({{0, size}});
    int top = final_top(size.rows);
    EXPECT_EQ(buffer.shown(), window_of(golden_screen(), size.columns, size.rows, top));
    EXPECT_EQ(buffer.cursor, (Position{0, 24 - top}));
    EXPECT_EQ(row_under_drawing(virtual_console::model(), view), 24 - top);
    // Only the row that the verdict's newline pushes up.
    Rows pushed;
    if (top > 0) {
        pushed.push_back(trimmed(window_of(golden_screen(), size.columns, 1, top - 1)[0]));
    }
    EXPECT_EQ(buffer.scrollback, pushed);
    EXPECT_EQ(buffer.faults, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBuffer,
                         ::testing::Values(Size{60, 30}, Size{72, 20}, Size{80, 15}, Size{60, 12},
                                           Size{79, 25}, Size{80, 23}, Size{40, 7}, Size{1, 1}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

// A buffer that holds the drawing gets the program's text as it comes, and
// nothing from the view: not a call in the whole run.
TEST(BufferThatHoldsTheDrawing, IsLeftToTheProgramsOwnText) {
    expect_first_walk_in_process();
    BufferView view = run_with_sizes({{0, {80, 24}}});
    EXPECT_EQ(update_calls, 0);
    EXPECT_TRUE(holds_drawing(view));
    EXPECT_EQ(row_under_drawing(virtual_console::model(), view), 24);
}

// Resized during the run, and left so: painted whole at the new size at the
// first pause after each change, whatever the console had made of it, and
// back at the absolute positions once it holds the drawing again.
TEST(ResizedBuffer, IsPaintedAgainAtEachNewSize) {
    expect_first_walk_in_process();
    BufferView view = run_with_sizes(
        {{0, {80, 30}}, {100, {60, 12}}, {250, {80, 15}}, {400, {100, 40}}, {600, {72, 20}}});
    int top = final_top(20);
    EXPECT_EQ(buffer.shown(), window_of(golden_screen(), 72, 20, top));
    EXPECT_EQ(buffer.cursor, (Position{0, 24 - top}));
    EXPECT_EQ(buffer.faults, std::vector<std::string>());
    EXPECT_FALSE(holds_drawing(view));
}

}  // namespace
