// The screen model: the picture that the program has drawn, as a fixed grid
// of cells and a cursor. Positions are absolute, from (0, 0) at the top-left.
// Every back end keeps one and updates it from set_cursor and print_text. The
// tests' virtual console keeps one too. It allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/characters.h"

// The model's size: room for any drawing on a classic 80-column terminal,
// and some rows under it.
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 30;

// A row of cells. A cell holds a Unicode code point. A character two
// columns wide fills its own cell and the one to its right, which holds
// RIGHT_HALF. An array, so that a build with -D_GLIBCXX_ASSERTIONS stops at
// any index past a row.
using ScreenRow = std::array<char32_t, SCREEN_COLUMNS>;

// Cells [first, last) of a row.
struct Columns {
    int first;
    int last;
};

// Bytes of the longest text that a row remembers (see Screen::last_texts).
constexpr std::size_t REMEMBERED_TEXT_BYTES = 128;

// What writing a text did beyond its cells, applied in one place
// (finish_text in screen.cpp) whether the text was written or repeated.
struct TextEffects {
    int end_x, end_y;  // where it left the cursor
    int newline_row;   // the lowest row its "\n" took the cursor to, or -1
    int drawn_row;     // the lowest row it drew on, or -1
};

struct Screen {
    // ---- The picture ----------------------------------------------------------
    std::array<ScreenRow, SCREEN_ROWS> cells;
    int cursor_x;
    int cursor_y;
    // The lowest row that a "\n" has taken the cursor to, or -1. A window too
    // short to reach that row has scrolled to show it (window_top in window.h):
    // row 24 on a 24-row window gives top = 1.
    int newline_row;
    // The lowest row that holds a character the program wrote, or -1.
    int lowest_drawn_row;
    // Characters that fell outside the grid: past its right edge or bottom
    // row, or at a negative position. A well-behaved drawing has none.
    int characters_off_screen;

    // ---- Speed only -----------------------------------------------------------
    // What follows only makes drawing faster; it never changes what is drawn.
    // A back end that ignores all of it, or never restarts the spans, sends
    // the same picture with more work.

    // Goes up whenever a cell of the row changes, and only then; never 0. A
    // view that remembers the version it shows knows an unchanged row at once.
    std::uint32_t row_versions[SCREEN_ROWS];
    // The cells of a row that changed since its version was `since` all lie in
    // columns [first, last). A view that shows version `since` looks only
    // there. Any other view looks at the whole row (changed_columns).
    struct ChangeSpan {
        std::uint32_t since;
        int first;
        int last;
    } change_spans[SCREEN_ROWS];
    // For each row, the last text written on it, and what writing it did. It
    // is kept only if it stayed on the row (it may end with one "\n"), drew
    // nothing off the grid, and has at most REMEMBERED_TEXT_BYTES bytes. The
    // record holds while the row keeps the version that the text left. The
    // same text from the same cell then repeats the record, looking at no cell.
    struct RowText {
        std::uint32_t version;  // the row's version after it, or 0 for none
        int x;                  // where it was written from
        std::size_t length;
        char bytes[REMEMBERED_TEXT_BYTES];
        TextEffects effects;
    } last_texts[SCREEN_ROWS];
};

// Starts the model anew: all blank, cursor at (0, 0), nothing drawn. A
// console it stands for is not touched.
void reset_screen(Screen& screen);

void move_cursor(Screen& screen, int x, int y);

// Starts every row's span of changes anew, from the row's version now. Best
// called once the view shows every row as it is: the next frame then looks
// only at cells changed after. A view that lags looks at whole rows instead.
void restart_change_spans(Screen& screen);

// What one text did to each row, for the buffer view (write_changes).
// Rows first_row to last_row are filled in; first_row > last_row when the
// text wrote no cell. On each of those rows:
//   columns: a span round the cells it changed, and the other halves of the
//            wide characters it blanked;
//   covered: a span round every cell it wrote, changed or not.
// A row without such cells gets {SCREEN_COLUMNS, 0}: first > last, never
// first == last. Test a span with first < last.
// Example: "abc" written at column 0 over "a.c" changes column 1 only:
// columns = {1, 2}, covered = {0, 3}.
struct TextChanges {
    int first_row;
    int last_row;
    Columns columns[SCREEN_ROWS];
    Columns covered[SCREEN_ROWS];
};

// Writes text from the cursor onward, as a terminal does. "\n" takes the
// cursor to column 0 of the next row; other control characters are dropped.
// Writing over either half of a wide character blanks the other half. A
// character that does not fit on the grid is not drawn but counted in
// characters_off_screen: a wide one at column 79 is one. The cursor may stand
// anywhere, off the grid too, and stops at the largest int. The second form
// also fills in changes.
void write_text(Screen& screen, const char* text, std::size_t length);
void write_text(Screen& screen, const char* text, std::size_t length, TextChanges* changes);
