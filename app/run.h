// One run of the program over a given grid: draw, walk, verdict, pause.
#pragma once

#include <cstdint>

#include "maze/maze_grid.h"
#include "maze/walk.h"

constexpr std::int32_t VERDICT_ROW = PANEL_ROW + PANEL_LINES;
// The drawing's rows: 20 of maze, 3 of panel and the verdict's, 24 in all.
// The verdict's newline leaves the cursor at column 0 of row DRAWING_ROWS, 24.
constexpr std::int32_t DRAWING_ROWS = VERDICT_ROW + 1;
constexpr std::int32_t FINAL_PAUSE_MS = 2000;

// Draws the maze, walks it, prints under the panel whether it has an exit, and
// leaves the picture up for FINAL_PAUSE_MS. Returns the exit status, 0.
int run_maze(const std::uint8_t maze[][MAZE_WIDTH]);
