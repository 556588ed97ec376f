// What the fuzz target's three modes share; presenter_fuzzer.cpp tells the
// modes. Here: the input, read one decision at a time, the alphabet of the
// texts, the table of steps, and the checks. A failed check prints what
// differs and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/buffer.h"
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

// What each step does in one mode. A step that needs more of the input
// reads it itself; interrupt is the last step of a run.
struct Steps {
    std::function<void(const std::string& text)> text;
    std::function<void(Position at)> move;
    std::function<void()> frame;
    std::function<void(Input& input)> resize;
    std::function<void(Input& input)> stop;
    std::function<void()> resume;  // the step "continue"
    std::function<void(Input& input)> interrupt;
    std::function<void()> forget;
};

// Takes steps until the input runs out or a step interrupts. One byte picks
// each step, by its value % 11:
//   0 to 2 text, 3 and 4 move, 5 frame, 6 resize, 7 stop, 8 continue,
//   9 interrupt, 10 forget
// What the saved cases do rests on this table.
void take_steps(Input& input, const Steps& steps);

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
