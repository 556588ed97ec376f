#include "maze/walk.h"

#include "console/console.h"

namespace {

// One step in each direction, in the order of the directions' values.
struct Step {
    std::int32_t x;
    std::int32_t y;
};
constexpr Step STEPS[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// Zero at program start and never reset: they count for the whole run.
std::int32_t left_turns = 0;
std::int32_t right_turns = 0;
std::int32_t east_moves = 0;
std::int32_t west_moves = 0;
std::int32_t south_moves = 0;
std::int32_t north_moves = 0;
std::int32_t total_moves = 0;

bool is_open(const std::uint8_t maze[][MAZE_WIDTH], std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= MAZE_WIDTH || y < 0 || y >= MAZE_HEIGHT) {
        return false;
    }
    return maze[y][x] == CELL_OPEN;
}

}  // namespace

Direction turn_right(Direction direction) {
    return static_cast<Direction>((direction + 1) % 4);
}

Direction turn_left(Direction direction) {
    return static_cast<Direction>((direction + 3) % 4);
}

bool walk_maze(const std::uint8_t maze[][MAZE_WIDTH]) {
    Direction direction = DIR_EAST;
    std::int32_t x = ENTRANCE_X;
    std::int32_t y = ENTRANCE_Y;

    for (std::int32_t actions = 0;; ++actions) {
        if (x == EXIT_X && y == EXIT_Y) {
            return true;
        }
        if (actions == MAX_WALK_ACTIONS) {
            return false;
        }
        print_stats(left_turns, right_turns, east_moves, west_moves, south_moves, north_moves,
                    total_moves);

        // The right-hand cell is one step away in the direction a right turn
        // would face.
        Step front = STEPS[direction];
        Step right_hand = STEPS[turn_right(direction)];
        std::int32_t front_x = x + front.x;
        std::int32_t front_y = y + front.y;
        std::int32_t right_hand_x = x + right_hand.x;
        std::int32_t right_hand_y = y + right_hand.y;

        if (is_open(maze, right_hand_x, right_hand_y)) {
            direction = turn_right(direction);
            ++right_turns;
            step_walker(direction, &x, &y);
        } else if (is_open(maze, front_x, front_y)) {
            step_walker(direction, &x, &y);
        } else {
            direction = turn_left(direction);
            ++left_turns;
        }

        if (x == ENTRANCE_X && y == ENTRANCE_Y) {
            return false;
        }
    }
}

void step_walker(Direction direction, std::int32_t* x, std::int32_t* y) {
    ++total_moves;
    *x += STEPS[direction].x;
    *y += STEPS[direction].y;
    switch (direction) {
        case DIR_WEST:
            ++west_moves;
            break;
        case DIR_NORTH:
            ++north_moves;
            break;
        case DIR_EAST:
            ++east_moves;
            break;
        case DIR_SOUTH:
            ++south_moves;
            break;
    }
    set_cursor(*x, *y);
    print_text("X");
    pause_ms(MOVE_PAUSE_MS);
    set_cursor(*x, *y);
    print_text("%c", OPEN_GLYPH);
}

// Each Hangul syllable takes two columns. With these exact runs of spaces the
// first two lines line up: their numbers start at columns 23 and 35. The
// second line's also start at 47 and 59, and the third line's at 15.
void print_stats(std::int32_t left, std::int32_t right, std::int32_t east, std::int32_t west,
                 std::int32_t south, std::int32_t north, std::int32_t total) {
    set_cursor(0, PANEL_ROW);
    print_text("방향전환 횟수     좌 : %3d,   우 : %3d\n", left, right);
    print_text("방향별 이동 횟수  동 : %3d,   서 : %3d,   남 : %3d,   북 : %3d\n", east, west,
               south, north);
    print_text("총 이동 거리 : %4d\n", total);
}
