#include "maze/walk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_figures.h"
#include "support/test_support.h"
#include "support/virtual_console.h"

namespace {

using virtual_console::Pause;
using virtual_console::Rows;

std::vector<Position> walker_positions() {
    std::vector<Position> positions;
    for (const Pause& pause : virtual_console::pauses()) {
        EXPECT_EQ(count_walkers(pause.screen), 1);
        positions.push_back(find_walker(pause.screen));
    }
    return positions;
}

// The display column at which needle starts in a row.
int display_column(const std::string& row, const std::string& needle) {
    std::size_t at = row.find(needle);
    if (at == std::string::npos) {
        return -1;
    }
    int column = 0;
    for (std::size_t i = 0; i < at;) {
        char32_t code_point;
        i += decode_utf8(row.data() + i, at - i, &code_point);
        column += display_width(code_point);
    }
    return column;
}

TEST(Turns, WrapAround) {
    struct Case {
        Direction from, right, left;
    };
    const Case cases[] = {
        {DIR_WEST, DIR_NORTH, DIR_SOUTH},
        {DIR_NORTH, DIR_EAST, DIR_WEST},
        {DIR_EAST, DIR_SOUTH, DIR_NORTH},
        {DIR_SOUTH, DIR_WEST, DIR_EAST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turn_right(c.from), c.right) << "from " << c.from;
        EXPECT_EQ(turn_left(c.from), c.left) << "from " << c.from;
    }
}

TEST(PrintStats, ExactTextInFixedFields) {
    struct Case {
        std::int32_t values[7];
        const char* lines[3];
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0},
         {"방향전환 횟수     좌 :   0,   우 :   0",
          "방향별 이동 횟수  동 :   0,   서 :   0,   남 :   0,   북 :   0", "총 이동 거리 :    0"}},
        {{121, 120, 225, 157, 187, 172, 741},
         {"방향전환 횟수     좌 : 121,   우 : 120",
          "방향별 이동 횟수  동 : 225,   서 : 157,   남 : 187,   북 : 172", "총 이동 거리 :  741"}},
        {{7, 42, 1, 23, 456, 9, 5600},
         {"방향전환 횟수     좌 :   7,   우 :  42",
          "방향별 이동 횟수  동 :   1,   서 :  23,   남 : 456,   북 :   9", "총 이동 거리 : 5600"}},
        // Wider numbers widen their field and push the rest of the line on.
        {{5600, 1, 2, 3, 4, 5, 12345},
         {"방향전환 횟수     좌 : 5600,   우 :   1",
          "방향별 이동 횟수  동 :   2,   서 :   3,   남 :   4,   북 :   5",
          "총 이동 거리 : 12345"}},
    };
    for (const Case& c : cases) {
        const std::int32_t* v = c.values;
        print_stats(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        Rows screen = virtual_console::screen();
        for (int line = 0; line < PANEL_LINES; ++line) {
            EXPECT_EQ(screen[PANEL_ROW + line], c.lines[line]) << "total " << v[6];
        }
        EXPECT_EQ(virtual_console::cursor_x(), 0);
        EXPECT_EQ(virtual_console::cursor_y(), PANEL_ROW + PANEL_LINES);
    }
}

TEST(PrintStats, LabelsAndNumbersStandInColumns) {
    print_stats(1, 2, 3, 4, 5, 6, 7);
    Rows screen = virtual_console::screen();
    struct Case {
        int row;
        const char* needle;
        int column;
    };
    const Case cases[] = {
        {TURNS_ROW, "좌 :", 18}, {TURNS_ROW, "우 :", 30}, {MOVES_ROW, "동 :", 18},
        {MOVES_ROW, "서 :", 30}, {MOVES_ROW, "남 :", 42}, {MOVES_ROW, "북 :", 54},
        {TURNS_ROW, "  1", 23},  {TURNS_ROW, "  2", 35},  {MOVES_ROW, "  3", 23},
        {MOVES_ROW, "  4", 35},  {MOVES_ROW, "  5", 47},  {MOVES_ROW, "  6", 59},
        {TOTAL_ROW, "   7", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_column(screen[c.row], c.needle), c.column) << c.needle;
    }
}

TEST(PrintStats, RedrawOverwritesInPlace) {
    print_stats(999, 999, 999, 999, 999, 999, 9999);
    print_stats(0, 0, 0, 0, 0, 0, 0);
    Panel panel;
    ASSERT_TRUE(read_panel(virtual_console::screen(), &panel));
    EXPECT_EQ(panel, (Panel{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(virtual_console::row(TOTAL_ROW), "총 이동 거리 :    0");
}

TEST(StepWalker, MovesOneCellShowsTheWalkerThenTheOpenGlyph) {
    struct Case {
        Direction direction;
        Position to;
        Panel counted;  // the counters after this and every earlier step
    };
    const Case cases[] = {
        {DIR_EAST, {11, 5}, {0, 0, 1, 0, 0, 0, 1}},
        {DIR_SOUTH, {11, 6}, {0, 0, 1, 0, 1, 0, 2}},
        {DIR_WEST, {10, 6}, {0, 0, 1, 1, 1, 0, 3}},
        {DIR_NORTH, {10, 5}, {0, 0, 1, 1, 1, 1, 4}},
    };
    expect_first_walk_in_process();
    std::int32_t x = 10;
    std::int32_t y = 5;
    for (const Case& c : cases) {
        step_walker(c.direction, &x, &y);
        EXPECT_EQ((Position{x, y}), c.to);
        const Pause& pause = virtual_console::pauses().back();
        EXPECT_EQ(pause.milliseconds, 50);
        EXPECT_EQ(find_walker(pause.screen), c.to);
        EXPECT_EQ(count_walkers(pause.screen), 1);
        EXPECT_EQ(virtual_console::row(c.to.y)[c.to.x], '.');
    }
    EXPECT_EQ(virtual_console::pauses().size(), 4u);
    // The counters only show through the panel, which the walk draws first.
    Grid grid;
    fill_grid(grid, {});
    walk_maze(grid.cells());
    Panel panel;
    ASSERT_TRUE(read_panel(virtual_console::screen(), &panel));
    EXPECT_EQ(panel, cases[3].counted);
}

TEST(WalkMaze, BuiltinLayoutReachesTheExit) {
    expect_first_walk_in_process();
    Grid grid;
    fill_builtin_grid(grid);
    draw_maze(grid.cells());
    EXPECT_TRUE(walk_maze(grid.cells()));

    const std::vector<Pause>& pauses = virtual_console::pauses();
    ASSERT_EQ(pauses.size(), static_cast<std::size_t>(BUILTIN_MOVES));
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.end(),
                            [](const Pause& p) { return p.milliseconds == 50; }));
    EXPECT_EQ(count_panels(), 863);

    // The first panel is all zeros, and the first "X" is on (1, 2), not on
    // the entrance.
    Panel first;
    ASSERT_TRUE(read_panel(pauses[0].screen, &first));
    EXPECT_EQ(first, (Panel{0, 0, 0, 0, 0, 0, 0}));

    std::vector<Position> positions = walker_positions();
    const std::vector<Position> first_moves = {{1, 2}, {2, 2}, {3, 2}, {3, 1}, {4, 1},
                                               {5, 1}, {5, 2}, {5, 3}, {5, 4}, {4, 4}};
    EXPECT_EQ(std::vector<Position>(positions.begin(), positions.begin() + 10), first_moves);
    // Each panel is drawn before the decision, so a right turn shows only on
    // the panel of the move after the one it led to.
    struct Turns {
        int move, left, right;
    };
    for (const Turns& t : {Turns{2, 0, 0}, Turns{3, 1, 0}, Turns{4, 1, 0}, Turns{5, 1, 1},
                           Turns{6, 1, 1}, Turns{7, 1, 2}, Turns{9, 1, 2}}) {
        Panel panel;
        ASSERT_TRUE(read_panel(pauses[t.move].screen, &panel));
        EXPECT_EQ(panel.left, t.left) << "move " << t.move;
        EXPECT_EQ(panel.right, t.right) << "move " << t.move;
    }
    const std::vector<Position> last_moves = {{66, 18}, {67, 18}, {68, 18}, {68, 17}, {69, 17}};
    EXPECT_EQ(std::vector<Position>(positions.end() - 5, positions.end()), last_moves);

    // Moves by direction, from the walker's track.
    int east = 0, west = 0, south = 0, north = 0;
    Position from{ENTRANCE_X, ENTRANCE_Y};
    for (const Position& to : positions) {
        east += to.x == from.x + 1;
        west += to.x == from.x - 1;
        south += to.y == from.y + 1;
        north += to.y == from.y - 1;
        EXPECT_EQ(std::abs(to.x - from.x) + std::abs(to.y - from.y), 1);
        from = to;
    }
    EXPECT_EQ(east, 226);
    EXPECT_EQ(west, 157);
    EXPECT_EQ(south, 187);
    EXPECT_EQ(north, 172);

    for (const Pause& pause : pauses) {
        Panel panel;
        ASSERT_TRUE(read_panel(pause.screen, &panel));
        EXPECT_EQ(panel.total, panel.east + panel.west + panel.south + panel.north);
    }

    // The panel left behind shows the counters before the last right turn and
    // move; no walker is left on the maze, the exit reads "." again.
    std::vector<std::string> golden = read_golden("final_screen.txt");
    Rows screen = virtual_console::screen();
    for (int y = 0; y < PANEL_ROW + PANEL_LINES; ++y) {
        EXPECT_EQ(screen[y], golden[y]) << "row " << y;
    }
    EXPECT_EQ(virtual_console::characters_off_screen(), 0);
}

struct Ending {
    const char* name;
    std::vector<std::string> top_left;  // laid over walls; empty: the built-in layout
    Position closed;                    // a cell of the built-in layout walled up
    bool reaches_exit;
    int moves;
    int panels;
    std::vector<Position> last_moves;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class WalkEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(WalkEnding, EndsAsExpected) {
    const Ending& ending = GetParam();
    Grid grid;
    if (ending.top_left.empty()) {
        fill_builtin_grid(grid);
        grid.cells()[ending.closed.y][ending.closed.x] = CELL_WALL;
    } else {
        fill_grid(grid, ending.top_left);
    }
    virtual_console::keep_screens(false);
    std::vector<Position> positions;
    virtual_console::on_pause([&](std::int32_t) {
        positions.push_back({virtual_console::cursor_x() - 1, virtual_console::cursor_y()});
    });

    EXPECT_EQ(walk_maze(grid.cells()), ending.reaches_exit);
    EXPECT_EQ(static_cast<int>(positions.size()), ending.moves);
    EXPECT_EQ(count_panels(), ending.panels);
    ASSERT_GE(positions.size(), ending.last_moves.size());
    EXPECT_EQ(std::vector<Position>(positions.end() - ending.last_moves.size(), positions.end()),
              ending.last_moves);
    for (const Position& p : positions) {
        EXPECT_TRUE(p.x >= 0 && p.x < MAZE_WIDTH && p.y >= 0 && p.y < MAZE_HEIGHT)
            << p.x << "," << p.y;
    }
    EXPECT_EQ(virtual_console::characters_off_screen(), 0);
}

// Every border cell open, every inner cell a wall: the walk runs down column
// 0, along row 19 and up column 69 to the exit, never stepping off the grid.
std::vector<std::string> open_border() {
    std::vector<std::string> rows(MAZE_HEIGHT, "." + std::string(MAZE_WIDTH - 2, '#') + ".");
    rows.front() = rows.back() = std::string(MAZE_WIDTH, '.');
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WalkEnding,
    ::testing::Values(
        // Right-hand cell and front cell of the entrance are walls: the first
        // action is a turn on the spot, which leaves the walker on the entrance.
        Ending{"TurnOnTheSpotAtTheEntrance", {"#", "#", "."}, {}, false, 0, 1, {}},
        Ending{"WalledExit", {}, {EXIT_X, EXIT_Y}, false, 952, 1102, {{1, 2}, {0, 2}}},
        // With the entrance itself walled the walker can never come back to it;
        // it goes round the 2 x 2 room beside it until the bound stops it.
        Ending{"Loop",
               {"###", "###", "#..", "#.."},
               {},
               false,
               MAX_WALK_ACTIONS / 2 + 1,
               MAX_WALK_ACTIONS,
               {{1, 2}, {1, 3}, {2, 3}, {2, 2}, {1, 2}}},
        Ending{"OpenBorder", open_border(), {}, true, 88, 90, {{69, 18}, {69, 17}}}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

}  // namespace
