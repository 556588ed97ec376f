// mazewalk: does the built-in maze have a way out? Walks it by the right-hand
// rule, animated, and says so. Reads no argument, no environment, no input.
#include <cstdint>

#include "app/run.h"
#include "maze/maze_grid.h"

int main() {
    std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
    load_layout(maze, BUILTIN_LAYOUT);
    return run_maze(maze);
}
