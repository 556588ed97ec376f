// A console that exists only in memory, linked into the tests in place of a
// real back end. It keeps a screen of cells in which East Asian wide
// characters (Hangul among them) take two columns, tracks the cursor, records
// every piece of text in order, and records every pause with its length, a
// copy of the screen and the cursor at that moment. Pauses take no time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace virtual_console {

constexpr int COLUMNS = 80;
constexpr int ROWS = 30;

using Screen = std::vector<std::string>;  // ROWS rows, trailing spaces removed

struct Pause {
    std::int32_t milliseconds;
    Screen screen;  // empty unless screens are kept
    int cursor_x;
    int cursor_y;
};

Screen screen();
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
