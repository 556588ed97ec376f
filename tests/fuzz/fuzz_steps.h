// What the fuzz target's three modes share (presenter_fuzzer.cpp tells
// them): the input, taken one decision at a time, the alphabet of the
// texts, and the report of a failed check, which prints what differs and
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/buffer_back_end.h"
#include "console/window.h"

namespace fuzz {

using Rows = std::vector<std::string>;

// The fuzzer's bytes, taken one decision at a time; zeros once they run out.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    int byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    // A number in [low, high], high - low below 256.
    int number(int low, int high) { return low + byte() % (high - low + 1); }
};

// A text of 1 to 16 pieces: printable ASCII, newlines, control characters,
// Hangul, other wide and narrow characters, the program's own texts, and
// malformed UTF-8.
std::string some_text(Input& input);

// A cursor for the program to set, on the grid or off it.
Position somewhere(Input& input);

[[noreturn]] void fail(const std::string& what, const Rows& expected, const Rows& shown);
void check_cursor(const char* what, const std::string& fault);
void check_position(const char* what, Position expected, Position shown);
// A fault of the console buffer's checks (support/back_end_checks.h).
void check_fault(const char* what, const std::string& fault);

// Ctrl-C on the console buffer, from its handler's thread: the cursor at
// column 0 under the drawing, or on the bottom row, and nothing else
// changed from before.
void check_after_ctrl_c(const BufferBackEnd& back_end, const Rows& before);

// The three modes, after the size has been taken from the input.
int fuzz_terminal(Input& input, int columns, int rows, bool line_feed_returns);
int fuzz_buffer(Input& input, int columns, int rows);
int fuzz_program_stream(Input& input, int columns, int rows);

}  // namespace fuzz
