/*
 * Formats the same arguments through format_text and through vsnprintf and expects equal results.
 * Both helpers return the length, a colon and the text, so one string comparison checks the
 * returned length and the terminated contents together.
 */
#include "console/text_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

std::string formatted(std::size_t capacity, const char* format, ...) {
    char out[64];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(out, capacity, format, arguments);
    va_end(arguments);
    return std::to_string(length) + ":" + out;
}

// What vsnprintf writes, and its length.
std::string printed(std::size_t capacity, const char* format, ...) {
    char out[64];
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(out, capacity, format, arguments);
    va_end(arguments);
    // After an error the buffer can't be relied on, so the expected result is empty text.
    if (length < 0) {
        return "0:";
    }
    // vsnprintf returns the uncut length, so it is brought down to what fitted: 13 characters into
    // capacity 5 count as 4.
    return std::to_string(static_cast<std::size_t>(length) < capacity ? length : capacity - 1) +
           ":" + out;
}

// Whatever the format, the text is printf's.
TEST(FormatText, GivesWhatPrintfGives) {
    const int numbers[] = {0, 7, -7, 42, 999, 1000, 12345, INT_MAX, INT_MIN};
    const char* const number_formats[] = {"%d",    "%3d",  "%4d", "%i",  "좌 : %3d,", "%1d|%10d",
                                          "%-4d|", "%04d", "%+d", "% d", "%x",        "%.2d"};
    for (const char* format : number_formats) {
        for (int number : numbers) {
            // The number goes in twice for "%1d|%10d"; formats with one conversion ignore the
            // second.
            EXPECT_EQ(formatted(64, format, number, number), printed(64, format, number, number))
                << format << " " << number;
        }
    }
    EXPECT_EQ(formatted(64, "%c", '#'), printed(64, "%c", '#'));
    EXPECT_EQ(formatted(64, "%3c|%s|%5s|", 'X', "출구가 있다.\n", "ab"),
              printed(64, "%3c|%s|%5s|", 'X', "출구가 있다.\n", "ab"));
    EXPECT_EQ(formatted(64, "100%% %s", ""), printed(64, "100%% %s", ""));
    EXPECT_EQ(formatted(64, "trailing %"), printed(64, "trailing %"));
}

TEST(FormatText, CutsShortLikePrintf) {
    // The full text has 13 characters. Capacity 1 leaves room for the terminator alone, and 10
    // cuts exactly where %s begins.
    for (std::size_t capacity : {1u, 2u, 5u, 9u, 10u, 11u}) {
        EXPECT_EQ(formatted(capacity, "%4d and %s", 12, "more"),
                  printed(capacity, "%4d and %s", 12, "more"))
            << capacity;
    }
}

}  // namespace
