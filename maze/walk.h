// The right-hand walk through the maze, its seven counters and the statistics
// panel under the maze.
#pragma once

#include <cstdint>

#include "maze/maze_grid.h"

// Directions, a signed 32-bit value. Raising one by one is a quarter turn to
// the right (clockwise on the screen); lowering it is a quarter turn to the
// left. North is up.
enum Direction : std::int32_t {
    DIR_WEST = 0,
    DIR_NORTH = 1,
    DIR_EAST = 2,
    DIR_SOUTH = 3,
};

// The panel's three lines stand right under the maze.
constexpr std::int32_t PANEL_ROW = MAZE_HEIGHT;
constexpr std::int32_t PANEL_LINES = 3;

// How long the walker shows as "X" on each cell it enters.
constexpr std::int32_t MOVE_PAUSE_MS = 50;

// The walker has one state per cell and direction: 70 * 20 * 4 = 5,600. A
// walk that has taken this many actions without ending has repeated a state,
// and so goes round for ever.
constexpr std::int32_t MAX_WALK_ACTIONS = MAZE_WIDTH * MAZE_HEIGHT * 4;

Direction turn_right(Direction direction);
Direction turn_left(Direction direction);

// Walks from the entrance, facing east, keeping the right hand on the wall.
// Returns true when the walker reaches the exit, and false when it comes back
// to the entrance or is caught in a loop. Cells outside the grid count as
// walls. Redraws the panel before every decision; animates every move.
bool walk_maze(const std::uint8_t maze[][MAZE_WIDTH]);

// Moves the walker one cell in the given direction, counts the move and shows
// the walker as "X" on its new cell for MOVE_PAUSE_MS before redrawing it ".".
void step_walker(Direction direction, std::int32_t* x, std::int32_t* y);

// Draws the three panel lines from column 0 of PANEL_ROW, in place of the
// previous ones. Numbers are right-aligned in fields of 3 (4 for the total).
void print_stats(std::int32_t left, std::int32_t right, std::int32_t east, std::int32_t west,
                 std::int32_t south, std::int32_t north, std::int32_t total);
