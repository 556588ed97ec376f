// What a terminal should show of the screen model through a view: the oracle
// of every test that feeds the presenter's bytes to a terminal emulator.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/terminal_view.h"

struct Position {
    int x;
    int y;
    bool operator==(const Position& other) const { return x == other.x && y == other.y; }
};
void PrintTo(const Position& position, std::ostream* out);

// The terminal's rows, as Emulator::rows() gives them: the model's window
// from view.top, cut at the terminal's right edge (a wide character cut by
// it a blank), blank beyond the model.
std::vector<std::string> expected_rows(const Screen& screen, const TerminalView& view);

// One model row as the terminal shows it with its top at model row top,
// trailing blanks dropped, as the scrollback keeps it.
std::string expected_line(const Screen& screen, const TerminalView& view, int model_row);

// Where the terminal's cursor waits: at the model's, clamped to the
// terminal, and never where the two-cell echo of a control character would
// wrap: not in the last column, nor, one column wide, on the bottom row.
Position expected_cursor(const Screen& screen, const TerminalView& view);
