#include "support/virtual_console.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "console/console.h"

namespace virtual_console {
namespace {

// A cell holds the UTF-8 of its character; the right half of a wide
// character is an empty string.
std::array<std::array<std::string, COLUMNS>, ROWS> cells = [] {
    std::array<std::array<std::string, COLUMNS>, ROWS> blank;
    for (auto& line : blank) {
        line.fill(" ");
    }
    return blank;
}();

int cursor_column = 0;
int cursor_row = 0;
std::string all_text;
int cursor_move_count = 0;
int off_screen_count = 0;
std::vector<Pause> recorded_pauses;
bool screens_kept = true;
std::function<void(std::int32_t)> pause_observer;

bool is_wide(char32_t code_point) {
    return (code_point >= 0x1100 && code_point <= 0x115F) ||
           (code_point >= 0x2E80 && code_point <= 0xA4CF) ||
           (code_point >= 0xAC00 && code_point <= 0xD7A3) ||
           (code_point >= 0xF900 && code_point <= 0xFAFF) ||
           (code_point >= 0xFF00 && code_point <= 0xFF60) ||
           (code_point >= 0xFFE0 && code_point <= 0xFFE6);
}

// Overwriting either half of a wide character erases the other half, as a
// terminal does.
void clear_cell(int y, int x) {
    auto& line = cells[y];
    if (line[x].empty() && x > 0) {
        line[x - 1] = " ";
    }
    if (x + 1 < COLUMNS && line[x + 1].empty()) {
        line[x + 1] = " ";
    }
    line[x] = " ";
}

void put_character(const std::string& character, int width) {
    if (cursor_row < 0 || cursor_row >= ROWS || cursor_column < 0 ||
        cursor_column + width > COLUMNS) {
        ++off_screen_count;
        cursor_column += width;
        return;
    }
    for (int i = 0; i < width; ++i) {
        clear_cell(cursor_row, cursor_column + i);
    }
    cells[cursor_row][cursor_column] = character;
    if (width == 2) {
        cells[cursor_row][cursor_column + 1] = "";
    }
    cursor_column += width;
}

void put_text(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead == '\n') {
            cursor_column = 0;
            ++cursor_row;
            ++i;
            continue;
        }
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        put_character(utf8.substr(i, length), is_wide(code_point) ? 2 : 1);
        i += length;
    }
}

}  // namespace

std::string row(int y) {
    std::string line;
    for (const std::string& cell : cells[y]) {
        line += cell;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

Screen screen() {
    Screen rows;
    for (int y = 0; y < ROWS; ++y) {
        rows.push_back(row(y));
    }
    return rows;
}

int cursor_x() {
    return cursor_column;
}
int cursor_y() {
    return cursor_row;
}
const std::string& text() {
    return all_text;
}
int cursor_moves() {
    return cursor_move_count;
}
int characters_off_screen() {
    return off_screen_count;
}
const std::vector<Pause>& pauses() {
    return recorded_pauses;
}
void keep_screens(bool keep) {
    screens_kept = keep;
}
void on_pause(std::function<void(std::int32_t)> observer) {
    pause_observer = std::move(observer);
}

}  // namespace virtual_console

using namespace virtual_console;

void set_cursor(std::int32_t x, std::int32_t y) {
    ++cursor_move_count;
    cursor_column = x;
    cursor_row = y;
}

void print_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string formatted(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&formatted[0], formatted.size(), format, arguments);
    va_end(arguments);
    formatted.pop_back();
    all_text += formatted;
    put_text(formatted);
}

void pause_ms(std::int32_t milliseconds) {
    recorded_pauses.push_back(
        {milliseconds, screens_kept ? screen() : Screen{}, cursor_column, cursor_row});
    if (pause_observer) {
        pause_observer(milliseconds);
    }
}
