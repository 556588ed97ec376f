// printf-style formatting of the program's texts. The few conversions they
// use are done here, without the weight of vsnprintf: %d and %i with a
// width, %c and %s with a width, and %%. A format with any other conversion
// or flag goes to vsnprintf whole, so every format gives what printf gives.
#pragma once

#include <cstdarg>
#include <cstddef>

// Bytes of the longest text a back end formats: the program's texts are a
// line at most, and longer text is cut short.
constexpr std::size_t TEXT_CAPACITY = 1024;

// Writes the text to out, cut to capacity - 1 bytes and ended with a NUL
// (capacity > 0), and returns the length written: 0 when vsnprintf fails.
std::size_t format_text(char* out, std::size_t capacity, const char* format,
                        std::va_list arguments);
