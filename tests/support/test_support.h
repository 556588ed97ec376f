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

// A grid that stays alive for the test, with guard rows of open cells just
// above and below it. A walk that strays outside the grid finds them open
// and walks off the screen, where the virtual console counts it.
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

// How many times the panel was drawn in the text written from offset from on.
int count_panels(std::size_t from = 0);

// Reads the panel's rows back into numbers; false if they are not the panel.
bool read_panel(const virtual_console::Rows& screen, Panel* panel);

// A copy of the model whose spans of changes no view can use, as if they
// were never restarted: a view of it must show the same as one of the model.
Screen without_change_spans(const Screen& model);

// The walk counters are never reset, so a test that checks their values must
// be the first walk of its process. CTest runs every test in a process of
// its own; this catches a run of the whole binary in one process instead.
void expect_first_walk_in_process();
