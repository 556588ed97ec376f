// The screen model: a fixed grid of cells and a cursor, the picture that the
// program has drawn, in absolute positions from (0, 0) at the top-left. Every
// back end keeps one and updates it from set_cursor and print_text; the tests'
// virtual console is one too. It allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 30;

// A cell holds a Unicode code point. A character two columns wide fills its
// own cell and the one to its right, which holds RIGHT_HALF.
constexpr char32_t BLANK = U' ';
constexpr char32_t RIGHT_HALF = 0;
// Only in a copy of what a terminal shows: a cell whose content is not known.
constexpr char32_t UNKNOWN_CELL = 0xFFFFFFFF;

struct Screen {
    char32_t cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursor_x;
    int cursor_y;
    // The lowest row that a "\n" has taken the cursor to, or -1. A terminal
    // shorter than that row scrolls, as it would for a newline at its bottom.
    int newline_row;
    // The lowest row that holds a character the program wrote, or -1.
    int lowest_drawn_row;
    // Characters that fell outside the grid: past its right edge or bottom
    // row, or at a negative position. A well-behaved drawing has none.
    int characters_off_screen;
    // Goes up whenever a cell of the row changes, and only then; never 0.
    std::uint32_t row_versions[SCREEN_ROWS];
};

// Display columns of a character: 2 for East Asian wide characters (Hangul
// among them), 1 for every other. The one width rule of the program.
int display_width(char32_t code_point);

// Reads one UTF-8 character from text (length bytes, at least 1) into
// code_point and returns how many bytes it took. A malformed sequence reads
// as U+FFFD, one byte at a time.
std::size_t decode_utf8(const char* text, std::size_t length, char32_t* code_point);

// Writes the UTF-8 of code_point to out (room for 4 bytes); returns its length.
std::size_t encode_utf8(char32_t code_point, char* out);

// All blank, cursor at (0, 0), nothing drawn.
void clear_screen(Screen& screen);

void move_cursor(Screen& screen, int x, int y);

// Writes text from the cursor onward, as a terminal does: "\n" takes the
// cursor to column 0 of the next row, other control characters are dropped,
// and writing over either half of a wide character blanks the other half.
void write_text(Screen& screen, const char* text, std::size_t length);
