// What a window onto the screen model must show, said in the tests' own
// words: the oracle of every test that checks what a terminal or a console
// buffer shows. A window is `columns` wide and `rows` tall, and its top row
// shows model row `top`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/terminal_view.h"
#include "console/window.h"

void PrintTo(const Position& position, std::ostream* out);

// The window's rows, as Emulator::rows() gives them: each model row from
// top, with as many of its characters as fit whole left of the right edge;
// blanks in the columns that a character too wide for them leaves over,
// and everywhere past the model's right edge or bottom row.
std::vector<std::string> expected_rows(const Screen& screen, int top, int columns, int rows);
std::vector<std::string> expected_rows(const Screen& screen, const TerminalView& view);

// One model row as a window that wide shows it, trailing blanks dropped, as
// the scrollback keeps it.
std::string expected_line(const Screen& screen, int columns, int model_row);

// What is wrong with a cursor that a window shows between frames, or "" if
// nothing is. It must be inside the window, and not where the two-cell echo
// of "^C" would wrap onto the next row (from the last column) or scroll the
// window (the bottom row of one a column wide). Across and down alike, it
// must be at the model's cursor wherever that is such a place.
std::string cursor_fault(const Screen& screen, int top, int columns, int rows, Position cursor);
