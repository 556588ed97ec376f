/*
 * Runs the whole maze in this process and reads back what the virtual console recorded: its
 * pauses, rows and cursor. One test compares the last pause's screen with a stored golden one; the
 * other walls up the exit and expects the same orderly ending.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "maze/walk.h"
#include "support/run_figures.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

using virtual_console::Pause;

TEST(RunMaze, BuiltinRunEndsOnTheGoldenScreen) {
    expect_first_walk_in_process();
    Grid grid;
    fill_builtin_grid(grid);
    EXPECT_EQ(run_maze(grid.cells()), 0);

    const std::vector<Pause>& pauses = virtual_console::pauses();
    // Asserted, so that a wrong count ends the test before end() - 1 and back() are used on a list
    // that may be empty.
    ASSERT_EQ(pauses.size(), static_cast<std::size_t>(BUILTIN_PAUSES));
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end() - 1,
                            [](const Pause& p) { return p.milliseconds == MOVE_PAUSE_MS; }));
    const Pause& last = pauses.back();
    EXPECT_EQ(last.milliseconds, FINAL_PAUSE_MS);

    std::vector<std::string> golden = read_golden("final_screen.txt");
    // Vectors of different sizes never compare equal, so missing rows at the bottom become empty
    // strings.
    golden.resize(virtual_console::ROWS);
    EXPECT_EQ(last.screen, golden);
    EXPECT_EQ(last.cursor_x, 0);
    EXPECT_EQ(last.cursor_y, ROW_UNDER_DRAWING);
    EXPECT_EQ(virtual_console::characters_off_screen(), 0);
}

TEST(RunMaze, NoExitStillEndsWithStatusZero) {
    Grid grid;
    fill_builtin_grid(grid);
    grid.cells()[EXIT_Y][EXIT_X] = CELL_WALL;
    EXPECT_EQ(run_maze(grid.cells()), 0);
    EXPECT_EQ(virtual_console::row(VERDICT_ROW), "출구가 없다.");
    EXPECT_EQ(virtual_console::pauses().back().milliseconds, FINAL_PAUSE_MS);
    EXPECT_EQ(virtual_console::cursor_y(), ROW_UNDER_DRAWING);
}

}  // namespace
