/*
 * Sets up maze grids for a walk and reads the results back from the virtual console. A test fills
 * a Grid, runs the walk on its cells, then looks for the walker and the panel in rows of screen
 * text, or counts panels in the running text. Results can be compared with a golden file's lines.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "support/run_figures.h"

// A missing file fails the test but does not stop it: the caller gets no lines.
std::vector<std::string> read_golden(const std::string& name) {
    std::ifstream file(std::string(GOLDEN_DIR) + "/" + name);
    EXPECT_TRUE(file) << "missing golden file " << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The guard rows keep the open cells of the memset, since the loops write through cells(), one row
// down. Cells past the given rows or past a row's end become walls: {"..", "#."} opens (0,0),
// (1,0) and (1,1) alone.
void fill_grid(Grid& grid, const std::vector<std::string>& top_left) {
    std::memset(grid.guarded, CELL_OPEN, sizeof grid.guarded);
    for (int y = 0; y < MAZE_HEIGHT; ++y) {
        for (int x = 0; x < MAZE_WIDTH; ++x) {
            bool open = y < static_cast<int>(top_left.size()) &&
                        x < static_cast<int>(top_left[y].size()) && top_left[y][x] == '.';
            grid.cells()[y][x] = open ? CELL_OPEN : CELL_WALL;
        }
    }
}

void fill_builtin_grid(Grid& grid) {
    std::memset(grid.guarded, CELL_OPEN, sizeof grid.guarded);
    load_layout(grid.cells(), BUILTIN_LAYOUT);
}

int count_walkers(const virtual_console::Rows& screen) {
    int walkers = 0;
    for (int y = 0; y < MAZE_HEIGHT && y < static_cast<int>(screen.size()); ++y) {
        for (char c : screen[y]) {
            walkers += c == 'X';
        }
    }
    return walkers;
}

// The column is a byte offset, so it is right only while the row holds nothing but ASCII before
// the "X". Without a walker the result is {-1, -1}.
Position find_walker(const virtual_console::Rows& screen) {
    for (int y = 0; y < MAZE_HEIGHT && y < static_cast<int>(screen.size()); ++y) {
        std::size_t x = screen[y].find('X');
        if (x != std::string::npos) {
            return {static_cast<int>(x), y};
        }
    }
    return {-1, -1};
}

bool Panel::operator==(const Panel& other) const {
    return left == other.left && right == other.right && east == other.east && west == other.west &&
           south == other.south && north == other.north && total == other.total;
}

void PrintTo(const Panel& panel, std::ostream* out) {
    *out << "{left " << panel.left << ", right " << panel.right << ", east " << panel.east
         << ", west " << panel.west << ", south " << panel.south << ", north " << panel.north
         << ", total " << panel.total << "}";
}

int count_panels(std::size_t from) {
    const std::string& text = virtual_console::text();
    const std::string title = "총 이동 거리";
    int panels = 0;
    for (std::size_t at = text.find(title, from); at != std::string::npos;
         at = text.find(title, at + 1)) {
        ++panels;
    }
    return panels;
}

// The rows are indexed unchecked, so the screen must reach TOTAL_ROW. On false, the panel may
// already be partly filled.
bool read_panel(const virtual_console::Rows& screen, Panel* panel) {
    return std::sscanf(screen[TURNS_ROW].c_str(), "방향전환 횟수     좌 : %d,   우 : %d",
                       &panel->left, &panel->right) == 2 &&
           std::sscanf(screen[MOVES_ROW].c_str(),
                       "방향별 이동 횟수  동 : %d,   서 : %d,   남 : %d,   북 : %d", &panel->east,
                       &panel->west, &panel->south, &panel->north) == 4 &&
           std::sscanf(screen[TOTAL_ROW].c_str(), "총 이동 거리 : %d", &panel->total) == 1;
}

void expect_first_walk_in_process() {
    static bool walked = false;
    // ASSERT_FALSE returns from this function only; the calling test goes on after the failure.
    ASSERT_FALSE(walked) << "the walk counters are never reset: run each test in a process "
                            "of its own, as ctest does";
    walked = true;
}
