// Characters: UTF-8, and how many display columns each one takes. The one
// width rule of the program, used by the screen model and by every view of it.
#pragma once

#include <cstddef>

// A blank cell, and the cell right of a wide character (see ScreenRow).
constexpr char32_t BLANK = U' ';
constexpr char32_t RIGHT_HALF = 0;

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// C0 and C1 controls, and DEL: a text does not draw them.
inline bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The East Asian wide blocks, Hangul syllables (the program's own text)
// first: Hangul Jamo, CJK and its symbols, compatibility ideographs,
// fullwidth forms, the supplementary ideographic planes.
inline constexpr char32_t WIDE_RANGES[][2] = {
    {0xAC00, 0xD7A3}, {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Display columns of a character: 2 in the wide blocks, 1 for any other.
inline int display_width(char32_t code_point) {
    if (code_point < 0x1100) {
        return 1;
    }
    for (const auto& range : WIDE_RANGES) {
        if (code_point >= range[0] && code_point <= range[1]) {
            return 2;
        }
    }
    return 1;
}

// Reads one UTF-8 character from text (length bytes, at least 1) into
// code_point and returns how many bytes it took. A malformed sequence reads
// as U+FFFD, one byte at a time.
inline std::size_t decode_utf8(const char* text, std::size_t length, char32_t* code_point) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    std::size_t size = lead >= 0xC2 && lead < 0xE0   ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (size == 0 || size > length) {
        *code_point = REPLACEMENT_CHARACTER;
        return 1;
    }
    char32_t value = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            *code_point = REPLACEMENT_CHARACTER;
            return 1;
        }
        value = value << 6 | (next & 0x3F);
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = value >= SMALLEST[size] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    *code_point = valid ? value : REPLACEMENT_CHARACTER;
    return valid ? size : 1;
}

// Writes the UTF-8 of code_point to out (room for 4 bytes); returns its length.
inline std::size_t encode_utf8(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    std::size_t size = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
    constexpr unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (std::size_t i = size - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (code_point & 0x3F));
        code_point >>= 6;
    }
    out[0] = static_cast<char>(LEAD[size] | code_point);
    return size;
}
