// A console in memory, linked into the tests in place of a back end. It
// keeps the back ends' screen model and formats text as they do
// (format_text, in screen.h). It records all text in order. It records each pause with
// its length, the screen and the cursor. Pauses take no time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace virtual_console {

constexpr int COLUMNS = SCREEN_COLUMNS;
constexpr int ROWS = SCREEN_ROWS;

using Rows = std::vector<std::string>;  // ROWS rows of UTF-8, trailing spaces removed

struct Pause {
    std::int32_t milliseconds;
    Rows screen;  // empty unless screens are kept
    int cursor_x;
    int cursor_y;
};

// The model itself, and the same as rows of text.
const Screen& model();
Rows screen();
std::string row(int y);
int cursor_x();
int cursor_y();

// All text written so far, in order, with no cursor moves.
const std::string& text();
int cursor_moves();

// Characters that fell off the screen: past its right edge or bottom row,
// or at a negative position. The program's drawing has none.
int characters_off_screen();

const std::vector<Pause>& pauses();

// A pause keeps a copy of the screen unless keep_screens(false). Long walks
// in property tests turn it off and look at the screen from an observer.
void keep_screens(bool keep);
void on_pause(std::function<void(std::int32_t milliseconds)> observer);

}  // namespace virtual_console
