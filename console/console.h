// Positioned text output and pauses: everything the program does to the screen.
//
// Screen positions are cells counted from (0, 0) at the top-left corner of the
// screen. Text is UTF-8 in the program; each back end writes it in the form its
// console shows correctly. Text and cursor moves take effect in program order,
// and whatever was written before a pause is on the screen when the pause
// begins. When standard output is not a console, cursor moves have no effect
// and the text alone goes out.
#pragma once

#include <cstdint>

// Moves the cursor to column x, row y. The next text is written from there.
void set_cursor(std::int32_t x, std::int32_t y);

#if defined(__GNUC__)
#define PRINTF_STYLE(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define PRINTF_STYLE(format_index, first_argument)
#endif

// Writes printf-style formatted text from the cursor onward; the cursor
// follows it, and "\n" takes it to column 0 of the next row.
void print_text(const char* format, ...) PRINTF_STYLE(1, 2);

// Blocks for the given number of milliseconds. Successive pauses keep to one
// schedule, so the time spent between them does not add up over a run.
void pause_ms(std::int32_t milliseconds);
