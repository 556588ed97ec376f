/*
 * Defines the console calls the program draws with, set_cursor, print_text and pause_ms, so that
 * they act on a model in memory. Text goes both to the model and to a running log, and a pause
 * takes a snapshot instead of waiting. This state is shared by the whole process and is never
 * cleared here.
 */
#include "support/virtual_console.h"

#include <cstdarg>

#include "console/console.h"
#include "console/screen.h"

namespace virtual_console {
namespace {

Screen the_model = [] {
    Screen blank;
    reset_screen(blank);
    return blank;
}();
std::string all_text;
int cursor_move_count = 0;
std::vector<Pause> recorded_pauses;
bool screens_kept = true;
std::function<void(std::int32_t)> pause_observer;

}  // namespace

const Screen& model() {
    return the_model;
}

// A wide character's right half is skipped, so byte offsets in the line are not columns. On a
// blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole line.
std::string row(int y) {
    std::string line;
    for (char32_t cell : the_model.cells[y]) {
        char utf8[4];
        if (cell != RIGHT_HALF) {
            line.append(utf8, encode_utf8(cell, utf8));
        }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

Rows screen() {
    Rows rows;
    for (int y = 0; y < ROWS; ++y) {
        rows.push_back(row(y));
    }
    return rows;
}

int cursor_x() {
    return the_model.cursor_x;
}
int cursor_y() {
    return the_model.cursor_y;
}
const std::string& text() {
    return all_text;
}
int cursor_moves() {
    return cursor_move_count;
}
int characters_off_screen() {
    return the_model.characters_off_screen;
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
    move_cursor(the_model, x, y);
}

void print_text(const char* format, ...) {
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, format, arguments);
    va_end(arguments);
    all_text.append(text, length);
    write_text(the_model, text, length);
}

void pause_ms(std::int32_t milliseconds) {
    // Recorded before the observer runs, so the observer finds this pause at the end of pauses().
    recorded_pauses.push_back(
        {milliseconds, screens_kept ? screen() : Rows{}, the_model.cursor_x, the_model.cursor_y});
    if (pause_observer) {
        pause_observer(milliseconds);
    }
}
