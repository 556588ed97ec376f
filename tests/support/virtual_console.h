// A console that exists only in memory, linked into the tests in place of a
// real back end. It keeps the same screen model as the back ends do, records
// every piece of text in order, and records every pause with its length, a
// copy of the screen and the cursor at that moment. Pauses take no time.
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

// All text written so far, in order, as a console that ignores cursor moves
// would have received it.
const std::string& text();
int cursor_moves();

// Characters that fell outside the screen (past its right edge or bottom row,
// or at a negative position). A well-behaved drawing has none.
int characters_off_screen();

const std::vector<Pause>& pauses();

// Keeping a copy of the screen at every pause is the default. Long walks in
// property tests turn it off and look at the screen from an observer instead.
void keep_screens(bool keep);
void on_pause(std::function<void(std::int32_t milliseconds)> observer);

}  // namespace virtual_console
