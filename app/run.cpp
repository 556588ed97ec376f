#include "app/run.h"

#include "console/console.h"
#include "console/window.h"
#include "maze/walk.h"

// A console of 80 x 24 (CLASSIC_COLUMNS x CLASSIC_ROWS) holds the whole
// drawing, down to the verdict's row. The drawing also lies within the model.
static_assert(DRAWING_ROWS == CLASSIC_ROWS, "the drawing ends on the verdict's row");
static_assert(MAZE_WIDTH <= CLASSIC_COLUMNS && VERDICT_ROW < SCREEN_ROWS, "the drawing fits");

int run_maze(const std::uint8_t maze[][MAZE_WIDTH]) {
    draw_maze(maze);
    bool exit_found = walk_maze(maze);
    set_cursor(0, VERDICT_ROW);
    print_text("%s", exit_found ? "출구가 있다.\n" : "출구가 없다.\n");
    pause_ms(FINAL_PAUSE_MS);
    return 0;
}
