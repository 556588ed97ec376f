#include "console/screen.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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

// A step of the cursor, which stops at the largest int rather than overflow.
int advanced(int position, int step) {
    return position > INT_MAX - step ? INT_MAX : position + step;
}

}  // namespace

void reset_screen(Screen& screen) {
    for (ScreenRow& row : screen.cells) {
        row.fill(BLANK);
    }
    screen.changed_rows.set();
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

void write_text(Screen& screen, const char* text, std::size_t length, CoveredCells* covered) {
    int x = screen.cursor_x;
    int y = screen.cursor_y;
    int lowest_drawn_row = screen.lowest_drawn_row;
    ScreenRow* row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
    for (std::size_t i = 0; i < length;) {
        char32_t code_point;
        i += decode_utf8(text + i, length - i, &code_point);
        if (code_point == U'\n') {
            x = 0;
            y = advanced(y, 1);
            row = y >= 0 && y < SCREEN_ROWS ? &screen.cells[y] : nullptr;
            screen.newline_row = std::max(screen.newline_row, y);
            continue;
        }
        if (is_control(code_point)) {
            continue;
        }
        int width = display_width(code_point);
        if (row == nullptr || x < 0 || x > SCREEN_COLUMNS - width) {
            ++screen.characters_off_screen;
            x = advanced(x, width);
            continue;
        }
        // An equal cell holds the same character whole: a wide one is
        // always followed by its right half, and a narrow one never is.
        if ((*row)[x] != code_point) {
            for (int i = 0; i < width; ++i) {
                erase_cell(screen, x + i, y);
            }
            (*row)[x] = code_point;
            if (width == 2) {
                (*row)[x + 1] = RIGHT_HALF;
            }
            screen.changed_rows[static_cast<std::size_t>(y)] = true;
        }
        for (int i = 0; covered != nullptr && i < width; ++i) {
            (*covered)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + i)] = true;
        }
        lowest_drawn_row = std::max(lowest_drawn_row, y);
        x += width;
    }
    screen.lowest_drawn_row = lowest_drawn_row;
    screen.cursor_x = x;
    screen.cursor_y = y;
}

std::size_t format_decimal(int number, char* out) {
    char digits[10];
    int count = 0;
    // As unsigned, so that -2147483648 has a magnitude too.
    unsigned magnitude = static_cast<unsigned>(number);
    magnitude = number < 0 ? 0 - magnitude : magnitude;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    std::size_t length = 0;
    if (number < 0) {
        out[length++] = '-';
    }
    while (count > 0) {
        out[length++] = digits[--count];
    }
    return length;
}

std::size_t format_text(char (&out)[TEXT_CAPACITY], const char* format, std::va_list arguments) {
    std::va_list whole;
    va_copy(whole, arguments);
    std::size_t length = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        // Each step puts `size` bytes of `part`, after blanks up to `width`:
        // a run of plain text, a "%%", or a conversion.
        const char* part = f;
        std::size_t size = std::strcspn(f, "%");
        int width = 0;
        char conversion[11];
        if (size > 0) {
            f += size - 1;
        } else if (f[1] == '%') {
            size = 1;
            ++f;
        } else {
            // A width: digits, but not a leading 0, which is a flag. Any
            // width past 2 * TEXT_CAPACITY gives the same text: blanks alone.
            for (++f; *f >= '0' && *f <= '9' && (width > 0 || *f != '0'); ++f) {
                width = std::min(width * 10 + (*f - '0'), 2 * static_cast<int>(TEXT_CAPACITY));
            }
            part = conversion;
            size = 1;
            if (*f == 'c') {
                conversion[0] = static_cast<char>(va_arg(arguments, int));
            } else if (*f == 'd') {
                size = format_decimal(va_arg(arguments, int), conversion);
            } else if (*f == 's') {
                part = va_arg(arguments, const char*);
                size = std::strlen(part);
            } else {
                int whole_length = std::vsnprintf(out, TEXT_CAPACITY, format, whole);
                va_end(whole);
                return whole_length < 0
                           ? 0
                           : std::min(static_cast<std::size_t>(whole_length), TEXT_CAPACITY - 1);
            }
        }
        std::size_t blanks = static_cast<std::size_t>(std::max(width - static_cast<int>(size), 0));
        blanks = std::min(blanks, TEXT_CAPACITY - 1 - length);
        std::memset(out + length, ' ', blanks);
        length += blanks;
        size = std::min(size, TEXT_CAPACITY - 1 - length);
        std::memcpy(out + length, part, size);
        length += size;
    }
    va_end(whole);
    out[length] = '\0';
    return length;
}
