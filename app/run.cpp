#include "app/run.h"

#include "console/console.h"
#include "maze/walk.h"

int run_maze(const std::uint8_t maze[][MAZE_WIDTH]) {
    draw_maze(maze);
    bool exit_found = walk_maze(maze);
    set_cursor(0, VERDICT_ROW);
    print_text("%s", exit_found ? "출구가 있다.\n" : "출구가 없다.\n");
    pause_ms(FINAL_PAUSE_MS);
    return 0;
}
