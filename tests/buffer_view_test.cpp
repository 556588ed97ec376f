// What the buffer view (console/buffer_view.h) shows on a console screen
// buffer. It is checked on a double of one (support/buffer_double.h). Like a
// real buffer, the double holds earlier text at the start, and a resize
// moves and cuts it, with junk in the rows it adds. After every present, a
// buffer smaller than the drawing must show the model's window and nothing
// else.
#include "console/buffer_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "support/buffer_double.h"
#include "support/model_view.h"
#include "support/run_figures.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

using buffer_double::buffer;
using Rows = std::vector<std::string>;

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

// What the history gained: the rows after the earlier program's.
Rows history_after_earlier_lines() {
    return Rows(buffer.history.begin() + buffer_double::EARLIER_HISTORY_LINES,
                buffer.history.end());
}

std::string name_of(Size size) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

int present_writes;  // calls that the presents made, but for the cursor, in the whole run

// The built-in run. At every pause the view looks at the buffer and
// presents, as the back end does. At a pause of the schedule the buffer
// takes the size given: at the first pause it holds earlier text, and later
// it is resized as a Windows Terminal pane is (conpty). The program's text
// reaches the model alone, never buffer_print. So
// on a buffer large enough for the drawing, the test writes the drawing
// itself at each pause, on the drawing's own rows.
// Right after each present:
//   - a small buffer shows the model's window and nothing else;
//   - its scrolls have pushed into the history just the rows that left
//     the window, until the first resize, and none after it: the console
//     may have pushed those rows itself;
//   - after a resize, a buffer large enough for the drawing shows it again.
BufferView run_with_sizes(const std::vector<std::pair<int, Size>>& schedule) {
    BufferView view = {};
    buffer = buffer_double::Buffer();
    present_writes = 0;
    std::size_t next = 0;
    int pause = 0;
    Rows history;
    bool ever_resized = false;  // since the start
    virtual_console::keep_screens(false);
    virtual_console::on_pause([&](std::int32_t) {
        int this_pause = pause++;
        bool resized = next < schedule.size() && schedule[next].first == this_pause;
        ever_resized |= resized && this_pause > 0;
        if (resized) {
            Size size = schedule[next++].second;
            if (this_pause == 0) {
                buffer_double::start_with_earlier_text(size.columns, size.rows);
            } else {
                buffer_double::resize(size.columns, size.rows, buffer_double::Resize::conpty);
            }
        }
        const Screen& model = virtual_console::model();
        int old_top = view.top;
        bool size_known = view.columns == buffer.columns && view.rows == buffer.rows;
        if (this_pause == 0) {
            start_buffer_view(view, buffer.columns, buffer.rows, buffer.cursor);
        } else {
            look_at_buffer(view, buffer.columns, buffer.rows, buffer.cursor);
        }
        buffer.log.clear();
        update_buffer(model, view, buffer_double::CONSOLE);
        for (const std::string& call : buffer.log) {
            present_writes += call.compare(0, 6, "cursor") != 0;
        }
        std::string when = "pause " + std::to_string(this_pause);
        ASSERT_EQ(buffer.faults, Rows()) << when;
        if (is_large_enough_for_drawing(view)) {
            // The test stands in for buffer_print here, after the checks.
            // After a resize, the present alone must have painted the
            // drawing again, across the model's width.
            Rows drawing = expected_rows(model, 0, SCREEN_COLUMNS, model.lowest_drawn_row + 1);
            for (int y = 0; y <= model.lowest_drawn_row && y < buffer.rows; ++y) {
                if (resized && this_pause > 0) {
                    ASSERT_EQ(buffer_double::shown_at(y, 0, SCREEN_COLUMNS), drawing[y])
                        << when << ", row " << y;
                }
                buffer_double::CONSOLE.write_at(0, y, drawing[y].data(), drawing[y].size());
            }
            return;
        }
        ASSERT_EQ(buffer_double::shown(), expected_rows(model, view.top, view.columns, view.rows))
            << when;
        ASSERT_EQ(cursor_fault(model, view.top, view.columns, view.rows, buffer.cursor), "")
            << when;
        if (size_known && !ever_resized) {
            for (int row = old_top; row < view.top && row < old_top + view.rows; ++row) {
                history.push_back(expected_line(model, view.columns, row));
            }
        }
        ASSERT_EQ(buffer.scrolled, history) << when;
    });
    Grid grid;
    fill_builtin_grid(grid);
    run_maze(grid.cells());
    EXPECT_EQ(pause, BUILTIN_PAUSES);
    return view;
}

// A Windows Terminal pane or an editor's panel, whose buffer is the window.
// The sizes: narrower than the drawing, shorter, both, wider than the model
// and short, taller than the model, and as wide as the panel's last syllable.
class SmallBuffer : public ::testing::TestWithParam<Size> {};

TEST_P(SmallBuffer, ShowsTheBottomOfThePictureCutAtItsEdge) {
    expect_first_walk_in_process();
    const Size size = GetParam();
    BufferView view = run_with_sizes({{0, size}});
    int top = window_top(golden_screen(), size.rows);
    EXPECT_EQ(buffer_double::shown(), expected_rows(golden_screen(), top, size.columns, size.rows));
    EXPECT_EQ(buffer.cursor, (Position{0, ROW_UNDER_DRAWING - top}));
    EXPECT_EQ(buffer_row_under_drawing(virtual_console::model(), view), ROW_UNDER_DRAWING - top);
    // The history gains one row, the one the verdict's newline pushes up.
    // The panel's newlines all come before the first present, which paints
    // the window whole at the top they give.
    Rows pushed;
    if (top > 0) {
        pushed.push_back(expected_line(golden_screen(), size.columns, top - 1));
    }
    EXPECT_EQ(history_after_earlier_lines(), pushed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBuffer,
                         ::testing::Values(Size{60, 30}, Size{72, 20}, Size{80, 15}, Size{60, 12},
                                           Size{79, 25}, Size{80, 23}, Size{40, 7}, Size{1, 1},
                                           Size{100, 20}, Size{120, 12}, Size{60, 40}, Size{56, 12},
                                           Size{80, 7}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return name_of(info.param);
                         });

// A buffer large enough for the drawing gets the program's text as it
// comes. The view puts the cursor where it waits, and makes not one write
// in the whole run. Its earlier text stays where the program draws nothing.
TEST(BufferThatHoldsTheDrawing, IsLeftToTheProgramsOwnText) {
    expect_first_walk_in_process();
    BufferView view = run_with_sizes({{0, {100, 24}}});
    EXPECT_EQ(present_writes, 0);
    EXPECT_TRUE(is_large_enough_for_drawing(view));
    EXPECT_EQ(buffer_double::shown_at(20, SCREEN_COLUMNS, 100), "ld, earlier line 20 ");
    // Nothing scrolls here: no text goes through buffer_print, so the view's
    // top stays 0. The row under the verdict, 24, is clamped to the bottom
    // row, 23.
    EXPECT_EQ(buffer_row_under_drawing(virtual_console::model(), view), 23);
}

// Resized during the run, and left at the last size. At the first pause
// after each change, the buffer is painted again at its new size, whatever
// the console made of it. Once it is large enough for the drawing again, the
// drawing is back at its own positions. Among the steps: only the width
// changes, a buffer wider than the model, one taller.
TEST(ResizedBuffer, IsPaintedAgainAtEachNewSize) {
    expect_first_walk_in_process();
    BufferView view = run_with_sizes({{0, {80, 30}},
                                      {100, {60, 12}},
                                      {150, {72, 12}},
                                      {200, {120, 12}},
                                      {250, {80, 15}},
                                      {300, {60, 40}},
                                      {400, {100, 40}},
                                      {500, {100, 20}},
                                      {600, {80, 7}},
                                      {700, {72, 20}}});
    int top = window_top(golden_screen(), 20);
    EXPECT_EQ(buffer_double::shown(), expected_rows(golden_screen(), top, 72, 20));
    EXPECT_EQ(buffer.cursor, (Position{0, ROW_UNDER_DRAWING - top}));
    EXPECT_FALSE(is_large_enough_for_drawing(view));
}

// The spans of changes only make a present cheaper. A model whose spans no
// view can use (as if never restarted) must leave the buffer the same,
// pause for pause, through the whole run: its cells, cursor and history.
class ChangeSpans : public ::testing::TestWithParam<Size> {};

TEST_P(ChangeSpans, ChangeNothingThatIsWritten) {
    expect_first_walk_in_process();
    const Size size = GetParam();
    buffer_double::start_with_earlier_text(size.columns, size.rows);
    BufferView with_spans = {};
    BufferView without_spans = {};
    start_buffer_view(with_spans, size.columns, size.rows, buffer.cursor);
    start_buffer_view(without_spans, size.columns, size.rows, buffer.cursor);
    static Screen without;
    int pauses = 0;
    virtual_console::keep_screens(false);
    virtual_console::on_pause([&](std::int32_t) {
        const Screen& model = virtual_console::model();
        without = without_change_spans(model);
        buffer_double::Buffer before = buffer;
        update_buffer(model, with_spans, buffer_double::CONSOLE);
        buffer_double::Buffer with = buffer;
        buffer = before;
        update_buffer(without, without_spans, buffer_double::CONSOLE);
        buffer_double::Buffer without_spans_shown = buffer;
        std::string when = "pause " + std::to_string(pauses++);
        ASSERT_EQ(without_spans_shown.cells, with.cells) << when;
        ASSERT_EQ(without_spans_shown.history, with.history) << when;
        ASSERT_EQ(without_spans_shown.cursor, with.cursor) << when;
        buffer = with;
    });
    Grid grid;
    fill_builtin_grid(grid);
    run_maze(grid.cells());
    EXPECT_EQ(pauses, BUILTIN_PAUSES);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChangeSpans, ::testing::Values(Size{60, 12}, Size{100, 20}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return name_of(info.param);
                         });

}  // namespace
