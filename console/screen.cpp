#include "console/screen.h"

#include <climits>
#include <cstring>

namespace {

// Blanks the cell at (x, y), and the other half of a wide character there.
void erase_cell(Screen& screen, int x, int y) {
    ScreenRow& row = screen.cells[y];
    if (row[x] == RIGHT_HALF && x > 0) {
        row[x - 1] = BLANK;
    } else if (row[x] != RIGHT_HALF && x + 1 < SCREEN_COLUMNS && row[x + 1] == RIGHT_HALF) {
        row[x + 1] = BLANK;
    }
    row[x] = BLANK;
}

// Widens spans[y] of the changes to take in cells [first, last) of row y.
void widen(Columns* spans, TextChanges* changes, int y, int first, int last) {
    // A text goes down the rows, never up: each row past last_row is new to
    // it, and starts with no cells, {SCREEN_COLUMNS, 0}.
    for (; changes->last_row < y; ++changes->last_row) {
        changes->columns[changes->last_row + 1] = {SCREEN_COLUMNS, 0};
        changes->covered[changes->last_row + 1] = {SCREEN_COLUMNS, 0};
    }
    if (changes->first_row > y) {
        changes->first_row = y;
    }
    Columns& span = spans[y];
    span.first = first < span.first ? first : span.first;
    span.last = last > span.last ? last : span.last;
}

// Puts a character of that width at (x, y), on the grid. Call it only where
// the cell holds another character. An equal cell holds the same character
// whole, since a wide one is always followed by its right half and a narrow
// one never is. With Track, it also widens changes->columns.
template <bool Track>
void put_character(Screen& screen, int x, int y, char32_t code_point, int width,
                   TextChanges* changes) {
    if (Track) {
        // Its own cells, and the other halves of the wide characters that it
        // blanks. It changes no other cell beside it.
        const ScreenRow& row = screen.cells[y];
        int first = x > 0 && row[x] == RIGHT_HALF ? x - 1 : x;
        int last =
            x + width < SCREEN_COLUMNS && row[x + width] == RIGHT_HALF ? x + width + 1 : x + width;
        widen(changes->columns, changes, y, first, last);
    }
    for (int i = 0; i < width; ++i) {
        erase_cell(screen, x + i, y);
    }
    screen.cells[y][x] = code_point;
    if (width == 2) {
        screen.cells[y][x + 1] = RIGHT_HALF;
    }
    ++screen.row_versions[y];
    // One cell more on each side takes in any other half it blanked, without
    // looking.
    int first = x > 0 ? x - 1 : 0;
    int last = x + width < SCREEN_COLUMNS ? x + width + 1 : SCREEN_COLUMNS;
    Screen::ChangeSpan& span = screen.change_spans[y];
    span.first = first < span.first ? first : span.first;
    span.last = last > span.last ? last : span.last;
}

// A step of the cursor, which stops at the largest int rather than overflow.
int advanced(int position, int step) {
    return position > INT_MAX - step ? INT_MAX : position + step;
}

bool is_printable_ascii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

// Whether the text is the one last written from the cursor's cell, over a row
// that has not changed since.
bool repeats_row_text(const Screen& screen, const char* text, std::size_t length) {
    int y = screen.cursor_y;
    if (y < 0 || y >= SCREEN_ROWS) {
        return false;
    }
    const Screen::RowText& last = screen.last_texts[y];
    return last.version == screen.row_versions[y] && last.x == screen.cursor_x &&
           last.length == length && std::memcmp(last.bytes, text, length) == 0;
}

void remember_row_text(Screen& screen, int x, int y, const char* text, std::size_t length,
                       const TextEffects& effects) {
    Screen::RowText& last = screen.last_texts[y];
    last.version = screen.row_versions[y];
    last.x = x;
    last.length = length;
    std::memcpy(last.bytes, text, length);
    last.effects = effects;
}

// Everything a text does beyond its cells, for a text written and for one
// repeated from its record alike.
void finish_text(Screen& screen, const TextEffects& effects) {
    screen.cursor_x = effects.end_x;
    screen.cursor_y = effects.end_y;
    if (effects.newline_row > screen.newline_row) {
        screen.newline_row = effects.newline_row;
    }
    if (effects.drawn_row > screen.lowest_drawn_row) {
        screen.lowest_drawn_row = effects.drawn_row;
    }
}

}  // namespace

void reset_screen(Screen& screen) {
    for (auto& row : screen.cells) {
        for (char32_t& cell : row) {
            cell = BLANK;
        }
    }
    for (std::uint32_t& version : screen.row_versions) {
        version = 1;
    }
    restart_change_spans(screen);
    for (Screen::RowText& text : screen.last_texts) {
        text.version = 0;
    }
    screen.cursor_x = 0;
    screen.cursor_y = 0;
    screen.newline_row = -1;
    screen.lowest_drawn_row = -1;
    screen.characters_off_screen = 0;
}

void restart_change_spans(Screen& screen) {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        screen.change_spans[row] = {screen.row_versions[row], SCREEN_COLUMNS, 0};
    }
}

void move_cursor(Screen& screen, int x, int y) {
    screen.cursor_x = x;
    screen.cursor_y = y;
}

namespace {

// The program writes thousands of short texts. Most are printable ASCII, and
// most rewrite what the grid already holds. So a run of ASCII goes cell by
// cell with no decoding, and a repeated text is replayed from last_texts.
// Written once for both: with Track, the changes are noted; without, the
// compiler leaves out every trace of them.
template <bool Track>
void write_text_noting(Screen& screen, const char* text, std::size_t length, TextChanges* changes) {
    if (Track) {
        changes->first_row = SCREEN_ROWS;
        changes->last_row = -1;
    }
    // The short way knows what a text did, not which cells it covered.
    if (!Track && repeats_row_text(screen, text, length)) {
        finish_text(screen, screen.last_texts[screen.cursor_y].effects);
        return;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    int start_x = screen.cursor_x;
    int start_y = screen.cursor_y;
    int off_screen = screen.characters_off_screen;
    int x = start_x;
    int y = start_y;
    ScreenRow* row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
    int drawn_row = -1;
    int newline_row = -1;
    for (std::size_t i = 0; i < length;) {
        if (row != nullptr && x >= 0 && x < SCREEN_COLUMNS && is_printable_ascii(bytes[i])) {
            drawn_row = y;
            int run_start = x;
            do {
                if ((*row)[x] != bytes[i]) {
                    put_character<Track>(screen, x, y, bytes[i], 1, changes);
                }
                ++x;
                ++i;
            } while (i < length && x < SCREEN_COLUMNS && is_printable_ascii(bytes[i]));
            if (Track) {
                widen(changes->covered, changes, y, run_start, x);
            }
            continue;
        }
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        if (code_point == U'\n') {
            x = 0;
            y = advanced(y, 1);
            row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
            newline_row = y;
            continue;
        }
        if (is_control(code_point)) {
            continue;
        }
        int width = display_width(code_point);
        if (row != nullptr && x >= 0 && x <= SCREEN_COLUMNS - width) {
            if ((*row)[x] != code_point) {
                put_character<Track>(screen, x, y, code_point, width, changes);
            }
            if (Track) {
                widen(changes->covered, changes, y, x, x + width);
            }
            drawn_row = y;
        } else {
            ++screen.characters_off_screen;
        }
        x = advanced(x, width);
    }
    TextEffects effects = {x, y, newline_row, drawn_row};
    finish_text(screen, effects);
    // A text within its row, or ending the row with its "\n", all on the grid.
    bool within_row = y == start_y || (y == start_y + 1 && text[length - 1] == '\n');
    if (within_row && start_y >= 0 && start_y < SCREEN_ROWS &&
        screen.characters_off_screen == off_screen && length <= REMEMBERED_TEXT_BYTES) {
        remember_row_text(screen, start_x, start_y, text, length, effects);
    }
}

}  // namespace

void write_text(Screen& screen, const char* text, std::size_t length) {
    write_text_noting<false>(screen, text, length, nullptr);
}

void write_text(Screen& screen, const char* text, std::size_t length, TextChanges* changes) {
    write_text_noting<true>(screen, text, length, changes);
}
