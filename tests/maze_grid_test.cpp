/*
 * Draws the built-in grid on a virtual console and compares what it recorded with a golden
 * picture, then checks the grid's own border and wall count. Each test fills a new Grid before it
 * draws or counts.
 */
#include "maze/maze_grid.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

// Keeps the top MAZE_HEIGHT rows of the final screen and drops what lies below the maze; a shorter
// file is padded with empty rows.
std::vector<std::string> golden_layout() {
    std::vector<std::string> lines = read_golden("final_screen.txt");
    lines.resize(MAZE_HEIGHT);
    return lines;
}

TEST(DrawMaze, DrawsTheLayoutTableColumnByColumn) {
    Grid grid;
    fill_builtin_grid(grid);
    draw_maze(grid.cells());

    std::vector<std::string> layout = golden_layout();
    virtual_console::Rows screen = virtual_console::screen();
    for (int y = 0; y < MAZE_HEIGHT; ++y) {
        EXPECT_EQ(screen[y], layout[y]) << "row " << y;
    }
    for (int y = MAZE_HEIGHT; y < virtual_console::ROWS; ++y) {
        EXPECT_EQ(screen[y], "") << "row " << y;
    }

    // The screen alone cannot show the order of drawing, so the text as written is compared too:
    // column 0 from top to bottom, then column 1. The index is unchecked, so each golden row needs
    // MAZE_WIDTH single-byte characters.
    std::string column_order;
    for (int x = 0; x < MAZE_WIDTH; ++x) {
        for (int y = 0; y < MAZE_HEIGHT; ++y) {
            column_order += layout[y][x];
        }
    }
    EXPECT_EQ(virtual_console::text(), column_order);
    EXPECT_EQ(virtual_console::cursor_moves(), 1400);
    EXPECT_TRUE(virtual_console::pauses().empty());
    EXPECT_EQ(virtual_console::characters_off_screen(), 0);
}

TEST(DrawMaze, DrawingTwiceLeavesTheSamePicture) {
    Grid grid;
    fill_builtin_grid(grid);
    draw_maze(grid.cells());
    virtual_console::Rows first = virtual_console::screen();
    draw_maze(grid.cells());
    EXPECT_EQ(virtual_console::screen(), first);
}

TEST(BuiltinLayout, BorderIsWalledButForEntranceAndExit) {
    Grid grid;
    fill_builtin_grid(grid);
    auto maze = grid.cells();
    int walls = 0;
    for (int y = 0; y < MAZE_HEIGHT; ++y) {
        for (int x = 0; x < MAZE_WIDTH; ++x) {
            walls += maze[y][x] == CELL_WALL;
            bool on_border = x == 0 || y == 0 || x == MAZE_WIDTH - 1 || y == MAZE_HEIGHT - 1;
            // The border's two gaps are (0, 2) on the left and (69, 17) on the right.
            bool is_door = (x == 0 && y == 2) || (x == 69 && y == 17);
            if (on_border) {
                EXPECT_EQ(maze[y][x], is_door ? CELL_OPEN : CELL_WALL) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(walls, 719);
    EXPECT_EQ(1400 - walls, 681);
}

}  // namespace
