#include "console/screen.h"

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

void put_character(Screen& screen, char32_t code_point) {
    int width = display_width(code_point);
    int x = screen.cursor_x;
    int y = screen.cursor_y;
    screen.cursor_x += width;
    if (y < 0 || y >= SCREEN_ROWS || x < 0 || x + width > SCREEN_COLUMNS) {
        ++screen.characters_off_screen;
        return;
    }
    // The same character again changes nothing: a wide one is always
    // followed by its right half, and a narrow one never is.
    if (screen.cells[y][x] != code_point) {
        for (int i = 0; i < width; ++i) {
            erase_cell(screen, x + i, y);
        }
        screen.cells[y][x] = code_point;
        if (width == 2) {
            screen.cells[y][x + 1] = RIGHT_HALF;
        }
        ++screen.row_versions[y];
    }
    if (y > screen.lowest_drawn_row) {
        screen.lowest_drawn_row = y;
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
    unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t size = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (size == 0 || size > length) {
        *code_point = REPLACEMENT_CHARACTER;
        return 1;
    }
    char32_t value = size == 1 ? lead : lead & (0x7F >> size);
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

void clear_screen(Screen& screen) {
    for (auto& row : screen.cells) {
        for (char32_t& cell : row) {
            cell = BLANK;
        }
    }
    for (std::uint32_t& version : screen.row_versions) {
        version = 1;
    }
    screen.cursor_x = 0;
    screen.cursor_y = 0;
    screen.newline_row = -1;
    screen.lowest_drawn_row = -1;
    screen.characters_off_screen = 0;
}

void move_cursor(Screen& screen, int x, int y) {
    screen.cursor_x = x;
    screen.cursor_y = y;
}

void write_text(Screen& screen, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length;) {
        char32_t code_point = static_cast<unsigned char>(text[i]);
        if (code_point < 0x80) {
            ++i;
        } else {
            i += decode_utf8(text + i, length - i, &code_point);
        }
        if (code_point == U'\n') {
            screen.cursor_x = 0;
            screen.cursor_y += 1;
            if (screen.cursor_y > screen.newline_row) {
                screen.newline_row = screen.cursor_y;
            }
        } else if (code_point >= 0x20 && (code_point < 0x7F || code_point > 0x9F)) {
            put_character(screen, code_point);
        }
    }
}
