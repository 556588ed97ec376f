// Helpers shared by the tests: golden screens, small layouts, and reading the
// walker and the statistics panel back off a screen.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "maze/maze_grid.h"
#include "support/model_view.h"
#include "support/virtual_console.h"

// The lines of a file under tests/golden.
std::vector<std::string> read_golden(const std::string& name);

// A grid with a guard row of open cells above it and one below. A walk that
// strays off the grid finds them open and walks off the screen. The
// virtual console counts what it draws there.
struct Grid {
    std::uint8_t guarded[MAZE_HEIGHT + 2][MAZE_WIDTH];
    std::uint8_t (*cells())[MAZE_WIDTH] { return guarded + 1; }
};

// A grid of walls with the given rows of glyphs laid over its top-left
// corner: "." open, anything else a wall.
void fill_grid(Grid& grid, const std::vector<std::string>& top_left);
void fill_builtin_grid(Grid& grid);

// Where the "X" stands among the maze rows, and how many there are.
int count_walkers(const virtual_console::Rows& screen);
Position find_walker(const virtual_console::Rows& screen);

struct Panel {
    int left, right, east, west, south, north, total;
    bool operator==(const Panel& other) const;
};
void PrintTo(const Panel& panel, std::ostream* out);

// How many times the panel was drawn in the text, from byte `from` on.
int count_panels(std::size_t from = 0);

// Reads the panel's rows back into numbers; false if they are not the panel.
bool read_panel(const virtual_console::Rows& screen, Panel* panel);

// The walk counters are never reset, so a test that checks them must make
// the first walk of its process. CTest gives each test a process; this
// fails a test that shares one.
void expect_first_walk_in_process();
