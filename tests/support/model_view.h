// What a window onto the screen model must show, in the tests' own words.
// Every test of what a terminal or a console buffer shows asks this. A
// window is `columns` wide and `rows` tall; its top row shows model row
// `top`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/window.h"

void PrintTo(const Position& position, std::ostream* out);

// The model row on the top row of a window that many rows tall, worked out
// as a terminal scrolls. The window starts at row 0. A newline that takes
// the cursor below its bottom row scrolls it up a row, until that row is
// its bottom row. It never scrolls back, so the lowest newline is the one
// that counts. A newline below the model's rows counts as one to the row
// under them. The verdict's newline takes the cursor to row 24: a 24-row
// window, whose bottom row is 23, scrolls once, to top 1.
int top_by_newlines(const Screen& screen, int rows);

// The window's rows, in the form of Emulator::rows(). Row y shows model row
// top + y, with each character that fits whole left of the right edge. A
// wide character cut by the edge shows as a blank. Past the model's right
// edge or bottom row, all is blank.
std::vector<std::string> expected_rows(const Screen& screen, int top, int columns, int rows);

// One model row as a window `columns` wide shows it, without trailing
// blanks, as the scrollback keeps it.
std::string expected_line(const Screen& screen, int columns, int model_row);

// What is wrong with the cursor a window shows between frames, or "".
// The cursor must be inside the window, where the two cells of the echo
// "^C" fit. So not in the last column, where the echo wraps. And not on the
// bottom row of a window one column wide, where it scrolls. If the model's
// cursor is in a column where the cursor may wait, the cursor must be in
// that column; the same for its row.
std::string cursor_fault(const Screen& screen, int top, int columns, int rows, Position cursor);
