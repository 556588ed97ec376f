#include "fuzz/fuzz_steps.h"

#include <cstdio>
#include <cstdlib>

#include "console/characters.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"

namespace fuzz {

namespace {

// ---- The alphabet -------------------------------------------------------------

// Left out of the alphabet: characters whose width libvterm and
// display_width disagree on. Those are combining marks, from U+0300, which
// libvterm joins to the cell before. And emoji: from U+1F300, and the
// symbols of U+2600 to U+27BF. Neither our width table nor the program's
// texts hold them. The cut four-byte sequence among the malformed pieces
// becomes U+10000 with one more continuation byte, not an emoji.

// clang-format off
const char* const FIXED_PIECES[] = {
    "\n", "\t", "\r", "\x1b", "\x7f", "\b",
    // C1 controls, in UTF-8
    "\xc2\x85", "\xc2\x9b",
    // narrow, beyond ASCII: é ß Ω я ─ ┼ € U+FFFD
    "\xc3\xa9", "\xc3\x9f", "\xce\xa9", "\xd1\x8f", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x82\xac",
    "\xef\xbf\xbd",
    // wide, beyond Hangul syllables: 日 本 ｗ ＃ 〇 ᄀ (Hangul Jamo) あ
    "\xe6\x97\xa5", "\xe6\x9c\xac", "\xef\xbd\x97", "\xef\xbc\x83", "\xe3\x80\x87", "\xe1\x84\x80",
    "\xe3\x81\x82",
    // malformed: a lone continuation byte, cut sequences (a Hangul syllable's
    // among them), an overlong, a surrogate, bytes that never start one
    "\x80", "\xc3", "\xe0\xa0", "\xea\xb0", "\xf0\x90\x80", "\xc0\xaf", "\xed\xa0\x80",
    "\xf5\x80\x80\x80", "\xff",
    // the program's own
    "#", ".", "X", "방향전환 횟수     좌 : ", "  총 이동 거리 : ", "출구가 있다.\n", "   ", " : 121,",
};
// clang-format on
constexpr int FIXED_COUNT = sizeof FIXED_PIECES / sizeof *FIXED_PIECES;

// A piece of text for one byte of input: printable ASCII, one of the fixed
// pieces, or a Hangul syllable.
std::string piece(int choice) {
    if (choice < 95) {
        return std::string(1, static_cast<char>(0x20 + choice));
    }
    if (choice < 95 + FIXED_COUNT) {
        return FIXED_PIECES[choice - 95];
    }
    char utf8[4];
    char32_t syllable = 0xAC00 + static_cast<char32_t>(choice - 95 - FIXED_COUNT) * 97;
    return std::string(utf8, encode_utf8(syllable, utf8));
}

}  // namespace

std::string some_text(Input& input) {
    std::string text;
    for (int count = input.number(1, 16); count > 0; --count) {
        text += piece(input.byte());
    }
    return text;
}

Position somewhere(Input& input) {
    int x = input.number(-3, 90);
    int y = input.number(-3, 34);
    return {x, y};
}

void take_steps(Input& input, const Steps& steps) {
    while (!input.empty()) {
        switch (input.byte() % 11) {
            case 0:
            case 1:
            case 2:
                steps.text(some_text(input));
                break;
            case 3:
            case 4:
                steps.move(somewhere(input));
                break;
            case 5:
                steps.frame();
                break;
            case 6:
                steps.resize(input);
                break;
            case 7:
                steps.stop(input);
                break;
            case 8:
                steps.resume();
                break;
            case 9:
                steps.interrupt(input);
                return;
            case 10:
                steps.forget();
                break;
        }
    }
}

// ---- Checks -------------------------------------------------------------------

[[noreturn]] void fail(const std::string& what, const Rows& expected, const Rows& shown) {
    std::fprintf(stderr, "presenter round trip: %s\n", what.c_str());
    for (std::size_t y = 0; y < expected.size() || y < shown.size(); ++y) {
        const std::string& want = y < expected.size() ? expected[y] : "";
        const std::string& got = y < shown.size() ? shown[y] : "";
        std::fprintf(stderr, "%c %2zu want |%s|\n", want == got ? ' ' : '*', y, want.c_str());
        if (want != got) {
            std::fprintf(stderr, "     got  |%s|\n", got.c_str());
        }
    }
    std::abort();
}

void check_cursor(const char* what, const std::string& fault) {
    if (!fault.empty()) {
        fail(std::string(what) + ": " + fault, {}, {});
    }
}

void check_position(const char* what, Position expected, Position shown) {
    if (!(expected == shown)) {
        fail(std::string(what) + ": cursor at (" + std::to_string(shown.x) + ", " +
                 std::to_string(shown.y) + "), wanted (" + std::to_string(expected.x) + ", " +
                 std::to_string(expected.y) + ")",
             {}, {});
    }
}

void check_fault(const char* what, const std::string& fault) {
    if (!fault.empty()) {
        fail(std::string(what) + ": " + fault, {}, buffer_double::buffer.faults);
    }
}

void check_after_ctrl_c(const BufferBackEnd& back_end, const Rows& before) {
    const buffer_double::Buffer& buffer = buffer_double::buffer;
    if (buffer_double::shown() != before) {
        fail("Ctrl-C changed the picture", before, buffer_double::shown());
    }
    check_position("after Ctrl-C", cursor_after_ctrl_c(back_end), buffer.cursor);
}

}  // namespace fuzz
