// The screen model: a fixed grid of cells and a cursor, the picture that the
// program has drawn, in absolute positions from (0, 0) at the top-left. Every
// back end keeps one and updates it from set_cursor and print_text; the tests'
// virtual console is one too. It allocates nothing.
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
    // The lowest row that a "\n" has taken the cursor to, or -1. A terminal
    // shorter than that row scrolls, as it would for a newline at its bottom.
    int newline_row;
    // The lowest row that holds a character the program wrote, or -1.
    int lowest_drawn_row;
    // Characters that fell outside the grid: past its right edge or bottom
    // row, or at a negative position. A well-behaved drawing has none.
    int characters_off_screen;

    // ---- Speed only -----------------------------------------------------------
    // What follows only makes drawing faster and never changes what is
    // drawn: a back end that ignores all of it, or never restarts the spans,
    // sends the same picture, only with more work.

    // Goes up whenever a cell of the row changes, and only then; never 0. A
    // view that remembers the version it shows knows an unchanged row at once.
    std::uint32_t row_versions[SCREEN_ROWS];
    // Every cell of a row changed since the row's version was `since` lies in
    // columns [first, last), so a view that shows that version need look no
    // further for what changed. Any other view looks at the whole row.
    struct ChangeSpan {
        std::uint32_t since;
        int first;
        int last;
    } change_spans[SCREEN_ROWS];
    // The last text written from a cursor on each row, within the row (and
    // maybe its final "\n"), while the row is as that text left it, with
    // what writing it did. The same text written there again does the same
    // from the record, without looking at a cell.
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

// Starts every row's span of changes anew, from its current version: best
// once a terminal shows them all, so that the next frame looks at little.
void restart_change_spans(Screen& screen);

// The cells of each row that one text changed, with the other halves of the
// wide characters it blanked, and the cells it covered, changed or not:
// rows first_row to last_row (none when first_row > last_row); first >=
// last where there are none on a row among them.
struct TextChanges {
    int first_row;
    int last_row;
    Columns columns[SCREEN_ROWS];
    Columns covered[SCREEN_ROWS];
};

// Writes text from the cursor onward, as a terminal does: "\n" takes the
// cursor to column 0 of the next row, other control characters are dropped,
// and writing over either half of a wide character blanks the other half.
// The cursor may stand anywhere, off the grid too; past the largest int it
// stays there. The second form tells which cells the text changed.
void write_text(Screen& screen, const char* text, std::size_t length);
void write_text(Screen& screen, const char* text, std::size_t length, TextChanges* changes);
