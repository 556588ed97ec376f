#include "console/screen.h"

#include <cstring>

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth blocks: Hangul Jamo, CJK and its symbols and
// punctuation, Hangul syllables, compatibility ideographs, fullwidth forms,
// and the supplementary ideographic planes.
constexpr Range WIDE_RANGES[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Blanks the cell at (x, y), and the other half of a wide character there.
void erase_cell(Screen& screen, int x, int y) {
    char32_t* row = screen.cells[y];
    if (row[x] == RIGHT_HALF && x > 0) {
        row[x - 1] = BLANK;
    } else if (row[x] != RIGHT_HALF && x + 1 < SCREEN_COLUMNS && row[x + 1] == RIGHT_HALF) {
        row[x + 1] = BLANK;
    }
    row[x] = BLANK;
}

// Puts a character of that width at (x, y), on the grid, where another one
// stands. The same character again would change nothing: a wide one is
// always followed by its right half, and a narrow one never is.
void put_character(Screen& screen, int x, int y, char32_t code_point, int width) {
    for (int i = 0; i < width; ++i) {
        erase_cell(screen, x + i, y);
    }
    screen.cells[y][x] = code_point;
    if (width == 2) {
        screen.cells[y][x + 1] = RIGHT_HALF;
    }
    ++screen.row_versions[y];
    // With the other halves of the wide characters that it blanked.
    int first = x > 0 ? x - 1 : 0;
    int last = x + width < SCREEN_COLUMNS ? x + width + 1 : SCREEN_COLUMNS;
    Screen::ChangeSpan& span = screen.change_spans[y];
    span.first = first < span.first ? first : span.first;
    span.last = last > span.last ? last : span.last;
}

// The UTF-8 reader behind decode_utf8, inlined into write_text.
inline std::size_t decode(const char* text, std::size_t length, char32_t* code_point) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    // Hangul syllables, U+AC00 to U+D7A3, the program's own text: ED 9E A3 at most.
    if (lead >= 0xEA && lead <= 0xED && length >= 3) {
        unsigned char second = static_cast<unsigned char>(text[1]);
        unsigned char third = static_cast<unsigned char>(text[2]);
        char32_t value = (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
        if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && value >= 0xAC00 &&
            value <= 0xD7A3) {
            *code_point = value;
            return 3;
        }
    }
    std::size_t size = lead >= 0xC2 && lead < 0xE0   ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (size == 0 || size > length) {
        *code_point = REPLACEMENT_CHARACTER;
        return 1;
    }
    char32_t value = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            *code_point = REPLACEMENT_CHARACTER;
            return 1;
        }
        value = value << 6 | (next & 0x3F);
    }
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = value >= SMALLEST[size] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    *code_point = valid ? value : REPLACEMENT_CHARACTER;
    return valid ? size : 1;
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
    const Screen::RowText& last = screen.row_texts[y];
    return last.version == screen.row_versions[y] && last.x == screen.cursor_x &&
           last.length == length && std::memcmp(last.bytes, text, length) == 0;
}

void remember_row_text(Screen& screen, int x, int y, const char* text, std::size_t length,
                       const TextEffects& effects) {
    Screen::RowText& last = screen.row_texts[y];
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

int display_width(char32_t code_point) {
    if (code_point < WIDE_RANGES[0].first) {
        return 1;
    }
    if (code_point >= 0xAC00 && code_point <= 0xD7A3) {
        return 2;  // Hangul syllables, the program's own text
    }
    for (const Range& range : WIDE_RANGES) {
        if (code_point >= range.first && code_point <= range.last) {
            return 2;
        }
    }
    return 1;
}

std::size_t decode_utf8(const char* text, std::size_t length, char32_t* code_point) {
    return decode(text, length, code_point);
}

std::size_t encode_utf8(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xC0 | code_point >> 6);
        out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = static_cast<char>(0xE0 | code_point >> 12);
        out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | code_point >> 18);
    out[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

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
    for (Screen::RowText& text : screen.row_texts) {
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

int window_top(const Screen& screen, int rows) {
    int lowest = screen.newline_row < SCREEN_ROWS ? screen.newline_row : SCREEN_ROWS;
    int top = lowest - rows + 1;
    return top > 0 ? top : 0;
}

// The program writes thousands of short texts, most of them printable ASCII,
// and most of them again and again over what the grid already holds: each
// of those has a short way of its own.
void write_text(Screen& screen, const char* text, std::size_t length) {
    if (repeats_row_text(screen, text, length)) {
        finish_text(screen, screen.row_texts[screen.cursor_y].effects);
        return;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    int start_x = screen.cursor_x;
    int start_y = screen.cursor_y;
    int off_screen = screen.characters_off_screen;
    int x = start_x;
    int y = start_y;
    char32_t* row = y >= 0 && y < SCREEN_ROWS ? screen.cells[y] : nullptr;
    int drawn_row = -1;
    int newline_row = -1;
    for (std::size_t i = 0; i < length;) {
        if (row != nullptr && x >= 0 && x < SCREEN_COLUMNS && is_printable_ascii(bytes[i])) {
            drawn_row = y;
            do {
                if (row[x] != bytes[i]) {
                    put_character(screen, x, y, bytes[i], 1);
                }
                ++x;
                ++i;
            } while (i < length && x < SCREEN_COLUMNS && is_printable_ascii(bytes[i]));
            continue;
        }
        char32_t code_point;
        i += decode(text + i, length - i, &code_point);
        if (code_point == U'\n') {
            x = 0;
            y += 1;
            row = y >= 0 && y < SCREEN_ROWS ? screen.cells[y] : nullptr;
            newline_row = y;
            continue;
        }
        if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
            continue;  // a control character
        }
        int width = display_width(code_point);
        if (row != nullptr && x >= 0 && x + width <= SCREEN_COLUMNS) {
            if (row[x] != code_point) {
                put_character(screen, x, y, code_point, width);
            }
            drawn_row = y;
        } else {
            ++screen.characters_off_screen;
        }
        x += width;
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
