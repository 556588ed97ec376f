// The screen model: the picture that the program has drawn, as a fixed grid
// of cells and a cursor. Positions are absolute, from (0, 0) at the top-left.
// Every back end keeps one and updates it from set_cursor and print_text. The
// tests' virtual console keeps one too. It allocates nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstdarg>
#include <cstddef>

#include "console/characters.h"

// The model's size: room for any drawing on a classic 80-column terminal,
// and some rows under it.
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 30;

// Bytes of the longest text a back end formats: the program's texts are a
// line at most, and longer text is cut short.
constexpr std::size_t TEXT_CAPACITY = 1024;

// Formats a text as printf does, cut to TEXT_CAPACITY - 1 bytes, and
// returns its length: 0 when the format fails. The conversions the program
// uses are made here: %c, %s and %d, each with a width ("%3d" of 7 is
// "  7"), and %%. Any other format goes to vsnprintf whole. vsnprintf takes
// about 1,700 instructions for a line of the panel; this takes about 300.
std::size_t format_text(char (&out)[TEXT_CAPACITY], const char* format, std::va_list arguments);

// Writes number in decimal to out, which has room for 11 bytes, and
// returns its length: -2147483648 takes all 11.
std::size_t format_decimal(int number, char* out);

// A row of cells. A cell holds a Unicode code point. A character two
// columns wide fills its own cell and the one to its right, which holds
// RIGHT_HALF. An array, so that a build with -D_GLIBCXX_ASSERTIONS stops at
// any index past a row.
using ScreenRow = std::array<char32_t, SCREEN_COLUMNS>;

struct Screen {
    std::array<ScreenRow, SCREEN_ROWS> cells;
    // The rows whose cells changed since the view last took them: a view
    // looks at no other row, and clears them once it shows them. A view
    // that forgets what it shows looks at every row instead.
    std::bitset<SCREEN_ROWS> changed_rows;
    int cursor_x;
    int cursor_y;
    // The lowest row that a "\n" has taken the cursor to, or -1. A window too
    // short to reach that row has scrolled to show it (window_top in window.h).
    int newline_row;
    // The lowest row that holds a character the program wrote, or -1.
    int lowest_drawn_row;
    // Characters that fell outside the grid: past its right edge or bottom
    // row, or at a negative position. A well-behaved drawing has none.
    int characters_off_screen;
};

// Starts the model anew: all blank, cursor at (0, 0), nothing drawn.
void reset_screen(Screen& screen);

void move_cursor(Screen& screen, int x, int y);

// Writes text from the cursor onward, as a terminal does. "\n" takes the
// cursor to column 0 of the next row; other control characters are dropped.
// Writing over either half of a wide character blanks the other half. A
// character that does not fit on the grid is not drawn but counted in
// characters_off_screen: a wide one at column 79 is one. The cursor may stand
// anywhere, off the grid too, and stops at the largest int.
//
// With `covered`, the cells that the text drew, changed or not, blanks too,
// are set there, by model row. "a b" at (3, 2) sets columns 3 to 5 of row 2.
using CoveredCells = std::array<std::bitset<SCREEN_COLUMNS>, SCREEN_ROWS>;
void write_text(Screen& screen, const char* text, std::size_t length,
                CoveredCells* covered = nullptr);
