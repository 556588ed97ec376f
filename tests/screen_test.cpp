/*
 * Checks the screen model from text to cells: formatting, character widths, UTF-8, and what
 * writing does to the grid and the cursor. The formatting tests send the same arguments through
 * format_text and the C library and compare the results. The writing tests reset a local Screen,
 * place text with write, and turn a row of cells back into a string with row_text. As each case
 * has its own Screen, nothing carries over from one to the next.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A wide character takes two cells, its own and RIGHT_HALF; skipping the second makes it appear
// once in the string. Trailing blanks are cut, so expected rows need no padding to the full width.
std::string row_text(const Screen& screen, int y) {
    std::string line;
    for (char32_t cell : screen.cells[y]) {
        char utf8[4];
        if (cell != RIGHT_HALF) {
            line.append(utf8, encode_utf8(cell, utf8));
        }
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    return line.erase(line.find_last_not_of(' ') + 1);
}

void write(Screen& screen, int x, int y, const std::string& text) {
    move_cursor(screen, x, y);
    write_text(screen, text.data(), text.size());
}

// What format_text makes of a format, and what the C library's printf
// makes of it, cut as format_text cuts.
std::string formatted(const char* format, ...) {
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, format, arguments);
    va_end(arguments);
    // The returned length leaves out the terminator, which must stand right after the text even
    // when the text was cut.
    EXPECT_EQ(text[length], '\0') << format;
    return std::string(text, length);
}

std::string printed(const char* format, ...) {
    // Roomier than format_text's buffer, so that the cut is made below and not by vsnprintf.
    std::vector<char> text(4 * TEXT_CAPACITY);
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length of the full text; the limit leaves one place for the
    // terminator, as in format_text's buffer.
    return std::string(text.data(), std::min<std::size_t>(length, TEXT_CAPACITY - 1));
}

TEST(FormatText, MakesWhatPrintfMakes) {
    const char* with_a_number[] = {
        "%d",     "%3d", "%4d",    "총 이동 거리 : %4d\n",
        "%%%d%%", "%1d", "%12d",   "%-4d",
        "%03d",   "%+d", "%x",     "%.3d",
        "%c",     "%5c", "%2000d", "좌 : %3d,   우 : %3d",
    };
    for (const char* format : with_a_number) {
        // The extremes matter for sign and digit count: INT_MIN has no positive int counterpart.
        // With %c, 0 yields a NUL byte, which still counts in the comparison because both helpers
        // build their strings from a length.
        for (int number : {0, 7, -5, 42, 1234, 99999, INT_MAX, INT_MIN, int{'#'}}) {
            // A second argument for the two-number formats; unused otherwise.
            EXPECT_EQ(formatted(format, number, number), printed(format, number, number))
                << format << " of " << number;
        }
    }
    // Precision and width count bytes, as in printf: %.2s of the Korean text stops inside its
    // first character, which has three bytes.
    const char* with_a_text[] = {"%s", "%6s", "[%s]", "%.2s", "%-6s"};
    for (const char* format : with_a_text) {
        for (const char* text : {"", "X", "출구가 있다.\n"}) {
            EXPECT_EQ(formatted(format, text), printed(format, text)) << format << " of " << text;
        }
    }
    std::string long_text(3000, '#');
    EXPECT_EQ(formatted("%s", long_text.c_str()), std::string(TEXT_CAPACITY - 1, '#'));
    // Here the long text is the format itself, so plain characters outside any conversion must be
    // cut at the same limit.
    EXPECT_EQ(formatted(long_text.c_str()), std::string(TEXT_CAPACITY - 1, '#'));
}

TEST(DisplayWidth, WideOnlyForEastAsianWideCharacters) {
    struct Case {
        char32_t code_point;
        int width;
    };
    // Several neighbours pin the edges of the wide ranges: 0x115F is wide and 0x1160 is not, and
    // likewise 0xD7A3 and 0xD7A4, 0xFFE6 and 0xFFE7.
    const Case cases[] = {
        {U'#', 1},   {U'.', 1},   {U'X', 1},   {0xE9, 1},   {0x1100, 2},  {0x115F, 2},  {0x1160, 1},
        {0x3131, 2}, {0x4E00, 2}, {0xAC00, 2}, {0xB3D9, 2}, {0xD7A3, 2},  {0xD7A4, 1},  {0xFF01, 2},
        {0xFF61, 1}, {0xFFE0, 2}, {0xFFE6, 2}, {0xFFE7, 1}, {0x20000, 2}, {0x1F600, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_width(c.code_point), c.width) << std::hex << c.code_point;
    }
}

TEST(Utf8, DecodesWhatItEncodesAndReplacesWhatIsMalformed) {
    // One code point for each encoded length, from one byte to four.
    for (char32_t code_point : {U'A', char32_t{0xE9}, char32_t{0xB3D9}, char32_t{0x20000}}) {
        char utf8[4];
        std::size_t length = encode_utf8(code_point, utf8);
        char32_t decoded;
        EXPECT_EQ(decode_utf8(utf8, length, &decoded), length);
        EXPECT_EQ(decoded, code_point);
    }
    struct Case {
        std::string bytes;
        std::size_t taken;
    };
    // Each bad sequence costs one byte only, so decoding resumes at the very next one and the A
    // after \xEB is not swallowed. That literal is split because A is a hex digit and would
    // otherwise join the escape.
    const Case malformed[] = {
        {"\x80", 1},      // a lone continuation byte
        {"\xEB\xB3", 1},  // cut short
        {"\xEB"
         "A"
         "\x99",
         1},                      // interrupted
        {"\xC0\xAF", 1},          // overlong
        {"\xED\xA0\x80", 1},      // a surrogate
        {"\xF5\x80\x80\x80", 1},  // beyond U+10FFFF
    };
    for (const Case& c : malformed) {
        char32_t decoded;
        EXPECT_EQ(decode_utf8(c.bytes.data(), c.bytes.size(), &decoded), c.taken);
        EXPECT_EQ(decoded, char32_t{0xFFFD});
    }
}

TEST(WriteText, BehavesAsATerminalDoes) {
    struct Case {
        const char* name;
        int x, y;
        std::string text;
        std::string row;  // row y afterwards
        int cursor_x;
    };
    // Each case writes over "ab가cd" drawn at (0, 0) of a blank screen.
    const Case cases[] = {
        {"narrow", 0, 0, "Z", "Zb가cd", 1},
        {"wide counts two columns", 0, 0, "동", "동가cd", 2},
        {"left half blanks the right", 2, 0, "Z", "abZ cd", 3},
        {"right half blanks the left", 3, 0, "Z", "ab Zcd", 4},
        {"wide over two wide halves", 3, 0, "동", "ab 동d", 5},
        {"controls are dropped", 0, 0, "\t\r\x1b\x7f\xc2\x9bZ", "Zb가cd", 1},
    };
    // In the case at column 3, 가 fills columns 2 and 3 and c is in column 4. 동 takes 3 and 4, so
    // column 2 turns blank, c is gone, d stays in column 5 and the cursor stops there.
    for (const Case& c : cases) {
        Screen screen;
        reset_screen(screen);
        write(screen, 0, 0, "ab가cd");
        write(screen, c.x, c.y, c.text);
        EXPECT_EQ(row_text(screen, c.y), c.row) << c.name;
        EXPECT_EQ(screen.cursor_x, c.cursor_x) << c.name;
    }
}

TEST(WriteText, NewlinesAndTheLowestRowAreKept) {
    Screen screen;
    reset_screen(screen);
    // With -1 for none yet, row 0 can still count as a row that was reached.
    EXPECT_EQ(screen.newline_row, -1);
    EXPECT_EQ(screen.lowest_drawn_row, -1);
    // The first newline leads to column 0 of row 21 and the second to row 22, where nothing is
    // drawn. Hence newline_row ends one below lowest_drawn_row.
    write(screen, 5, 20, "첫 줄\n둘째\n");
    EXPECT_EQ(row_text(screen, 20), "     첫 줄");
    EXPECT_EQ(row_text(screen, 21), "둘째");
    EXPECT_EQ(screen.cursor_x, 0);
    EXPECT_EQ(screen.cursor_y, 22);
    EXPECT_EQ(screen.newline_row, 22);
    EXPECT_EQ(screen.lowest_drawn_row, 21);
    // Moving the cursor is not drawing, and a newline higher up leaves both.
    write(screen, 0, 3, "x\n");
    move_cursor(screen, 0, 28);
    EXPECT_EQ(screen.newline_row, 22);
    EXPECT_EQ(screen.lowest_drawn_row, 21);
}

// A row remembers the last text written on it, so that the same text again
// costs nothing; it must still write whatever changed since.
TEST(WriteText, TheSameTextAgainLeavesWhatItWrote) {
    struct Write {
        int x, y;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string row;  // row 0 afterwards
        int cursor_x, cursor_y, off;
    };
    // The middle write spoils what the first one left, and the third must restore it all. For
    // example, 다 at column 1 covers the right half of 가 and the left half of 나, blanking columns 0
    // and 3 as well.
    const Case cases[] = {
        {"again", {{0, 0, "ab가"}, {0, 0, "ab가"}}, "ab가", 4, 0, 0},
        {"again after the row changed",
         {{0, 0, "ab가"}, {1, 0, "Z"}, {0, 0, "ab가"}},
         "ab가",
         4,
         0,
         0},
        {"again after a text of two rows changed it",
         {{0, 0, "ab가"}, {1, 0, "Z\nq"}, {0, 0, "ab가"}},
         "ab가",
         4,
         0,
         0},
        {"again after a wide character blanked a half",
         {{0, 0, "가나"}, {1, 0, "다"}, {0, 0, "가나"}},
         "가나",
         4,
         0,
         0},
        {"again from another column", {{0, 0, "ab"}, {3, 0, "ab"}}, "ab ab", 5, 0, 0},
        {"again with its newline", {{0, 0, "ab\n"}, {0, 0, "ab\n"}}, "ab", 0, 1, 0},
        {"again past the right edge",
         {{SCREEN_COLUMNS - 1, 0, "ab"}, {SCREEN_COLUMNS - 1, 0, "ab"}},
         std::string(SCREEN_COLUMNS - 1, ' ') + "a",
         SCREEN_COLUMNS + 1,
         0,
         2},
    };
    for (const Case& c : cases) {
        Screen screen;
        reset_screen(screen);
        // All writes of a case go to the same screen, so the later ones meet the text remembered
        // from the earlier.
        for (const Write& each : c.writes) {
            write(screen, each.x, each.y, each.text);
        }
        std::string expected = c.row;
        EXPECT_EQ(row_text(screen, 0), expected.erase(expected.find_last_not_of(' ') + 1))
            << c.name;
        // The cursor must move on a repeat too, even past the edge: two characters from
        // SCREEN_COLUMNS - 1 end at SCREEN_COLUMNS + 1.
        EXPECT_EQ(screen.cursor_x, c.cursor_x) << c.name;
        EXPECT_EQ(screen.cursor_y, c.cursor_y) << c.name;
        // A repeat counts its losses again: b falls off in both writes at the right edge, which
        // makes 2.
        EXPECT_EQ(screen.characters_off_screen, c.off) << c.name;
    }
}

TEST(WriteText, CountsWhatFallsOffTheGrid) {
    struct Case {
        int x, y;
        std::string text;
        int off;
    };
    // The count is of characters, not columns: a wide one with room for only its left half counts
    // once. Text that starts outside can still come in: from column -1 only a is lost, and from
    // row -1 the newline brings b to row 0. The last case just fits in the bottom right corner.
    const Case cases[] = {
        {SCREEN_COLUMNS - 1, 0, "ab", 1},
        {SCREEN_COLUMNS - 1, 0, "가", 1},
        {0, SCREEN_ROWS, "a", 1},
        {-1, 0, "ab", 1},
        {0, -1, "a\nb", 1},
        {SCREEN_COLUMNS - 2, SCREEN_ROWS - 1, "가", 0},
    };
    for (const Case& c : cases) {
        Screen screen;
        reset_screen(screen);
        write(screen, c.x, c.y, c.text);
        EXPECT_EQ(screen.characters_off_screen, c.off) << c.x << "," << c.y << " " << c.text;
    }
}

}  // namespace
