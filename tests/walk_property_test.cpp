// The walk on random layouts: whatever the grid, it ends, stays inside it,
// and keeps its counters consistent.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "maze/walk.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

constexpr int LAYOUTS_PER_TEST = 50;

// walled border, exit open, seed. A walled border walls the entrance too.
// The walker steps off it and can never come back, so many of these walks go
// round a loop until the bound stops them.
class RandomLayouts : public ::testing::TestWithParam<std::tuple<bool, bool, unsigned>> {};

TEST_P(RandomLayouts, WalkEndsInsideTheGridWithConsistentCounters) {
    auto [walled_border, exit_open, seed] = GetParam();
    std::mt19937 random(seed);
    std::bernoulli_distribution is_open(0.6);

    virtual_console::keep_screens(false);
    int pauses_seen = 0;
    int strays = 0;
    int inconsistent_panels = 0;
    virtual_console::on_pause([&](std::int32_t) {
        ++pauses_seen;
        int x = virtual_console::cursor_x() - 1;  // just after the "X"
        int y = virtual_console::cursor_y();
        strays += x < 0 || x >= MAZE_WIDTH || y < 0 || y >= MAZE_HEIGHT;
        Panel panel;
        virtual_console::Rows screen(virtual_console::ROWS);
        for (int row = PANEL_ROW; row < PANEL_ROW + PANEL_LINES; ++row) {
            screen[row] = virtual_console::row(row);
        }
        inconsistent_panels += !read_panel(screen, &panel) ||
                               panel.total != panel.east + panel.west + panel.south + panel.north;
    });

    int exits = 0;
    int loops = 0;
    for (int layout = 0; layout < LAYOUTS_PER_TEST; ++layout) {
        Grid grid;
        fill_grid(grid, {});
        auto maze = grid.cells();
        for (int y = 0; y < MAZE_HEIGHT; ++y) {
            for (int x = 0; x < MAZE_WIDTH; ++x) {
                bool border = x == 0 || y == 0 || x == MAZE_WIDTH - 1 || y == MAZE_HEIGHT - 1;
                bool open = border && walled_border ? false : is_open(random);
                maze[y][x] = open ? CELL_OPEN : CELL_WALL;
            }
        }
        maze[ENTRANCE_Y][ENTRANCE_X] = walled_border ? CELL_WALL : CELL_OPEN;
        maze[EXIT_Y][EXIT_X] = exit_open ? CELL_OPEN : CELL_WALL;

        std::size_t text_before = virtual_console::text().size();
        exits += walk_maze(maze);
        int panels = count_panels(text_before);
        EXPECT_LE(panels, MAX_WALK_ACTIONS) << "layout " << layout;
        loops += panels == MAX_WALK_ACTIONS;
    }
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(inconsistent_panels, 0);
    EXPECT_EQ(virtual_console::characters_off_screen(), 0);
    if (!exit_open) {
        EXPECT_EQ(exits, 0);
    }
    RecordProperty("exits", exits);
    RecordProperty("loops", loops);
    RecordProperty("pauses", pauses_seen);
}

INSTANTIATE_TEST_SUITE_P(Walk, RandomLayouts,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(1u, 2u, 3u, 4u)));

}  // namespace
