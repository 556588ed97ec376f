// A round trip through a real terminal: the screen model and the presenter,
// driven through the steps the POSIX back end takes, every byte fed to
// libvterm. The input chooses the terminal (1 to 120 columns, 1 to 40 rows,
// ONLCR or not), what was on it before, and then a sequence of steps:
//   text        written at the model's cursor, from an alphabet of printable
//               ASCII, newlines, control characters, Hangul, other wide and
//               narrow characters, and malformed UTF-8
//   move        the model's cursor, on the grid or off it
//   frame       a pause: present, restart the change spans, make the exit
//               sequence ready
//   resize      a window of a new size (or the same), which moves what it
//               showed anywhere, then the repaint
//   stop        the echo of Ctrl-Z, the exit sequence, the shell's lines over
//               the terminal, then the continue and its repaint
//   continue    a SIGCONT alone, then the repaint
//   interrupt   the echo of Ctrl-C or none (a kill), the exit sequence; the end
//   forget      the view forgets what the terminal shows, as it may at any time
//
// After every frame, it checks that the terminal shows the model's window
// cell for cell, that the cursor is where the model's is (clamped to the
// terminal, and never waiting in its last column), that the rows scrolled
// into the scrollback are the rows that left the window, and that the same
// present again sends nothing. After an interrupt or a stop, the picture
// must be whole and the cursor at column 0 under the lowest row drawn.
//
// Left out of the alphabet: characters whose width libvterm and
// display_width disagree on. Those are combining marks (U+0300 and up, width 0
// there: libvterm joins them to the cell before) and emoji (U+1F300 and up,
// and the symbols of U+2600 to U+27BF), which neither our table nor the
// program's texts hold.
//
// A check that fails prints what differs and aborts, which libFuzzer takes
// for a crash and the replay driver for a failed test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/terminal_view.h"
#include "support/emulator.h"
#include "support/model_view.h"

namespace {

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

// ---- The alphabet -------------------------------------------------------------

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
    "\x80", "\xc3", "\xe0\xa0", "\xea\xb0", "\xf0\x9f\x98", "\xc0\xaf", "\xed\xa0\x80",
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

void check_position(const char* what, Position expected, Position shown) {
    if (!(expected == shown)) {
        fail(std::string(what) + ": cursor at (" + std::to_string(shown.x) + ", " +
                 std::to_string(shown.y) + "), wanted (" + std::to_string(expected.x) + ", " +
                 std::to_string(expected.y) + ")",
             {}, {});
    }
}

// ---- The terminal and the back end's view of it ---------------------------------

struct Run {
    Screen screen;
    TerminalView view;
    std::unique_ptr<Emulator> emulator;
    bool line_feed_returns;
    bool framed = false;        // a frame has gone out, so an exit sequence is ready
    int lowest_drawn_row = -1;  // as it was at the last frame
    char exit_data[EXIT_SEQUENCE_CAPACITY];
    Bytes exit_sequence = bytes_over(exit_data);
    std::size_t scrollback_seen = 0;  // lines of it already accounted for
};

std::string sent;
void collect(Bytes& output) {
    sent.append(output.data, output.length);
    output.length = 0;
}

// A small buffer of the back end's kind, so that frames flush as they grow.
struct Output {
    char data[64];
    Bytes bytes = {data, sizeof data, 0, collect};
};

// Feeds bytes to the terminal as the program's tty passes them on.
void feed(Run& run, const std::string& bytes) {
    if (run.line_feed_returns) {
        run.emulator->feed(bytes);
    } else {
        run.emulator->write(bytes);
    }
}

// Sends what one of the presenter's calls writes.
template <typename Action>
void send(Run& run, Action action) {
    Output output;
    sent.clear();
    action(output.bytes);
    collect(output.bytes);
    feed(run, sent);
}

Rows emulator_rows(const Run& run) {
    return run.emulator->rows();
}

Position emulator_cursor(const Run& run) {
    return {run.emulator->cursor_x(), run.emulator->cursor_y()};
}

// What the scrollback gained since it was last looked at must be lines.
// libvterm keeps no scrollback for a terminal of one row (it scrolls it by
// erasing it), so there is nothing to look at there.
void check_scrollback(Run& run, const Rows& lines, const char* what) {
    const Rows& scrollback = run.emulator->scrollback();
    if (run.view.rows == 1) {
        return;
    }
    Rows gained(scrollback.begin() + static_cast<long>(run.scrollback_seen), scrollback.end());
    if (gained != lines) {
        fail(std::string(what) + ": the scrollback gained other lines", lines, gained);
    }
    run.scrollback_seen = scrollback.size();
}

void skip_scrollback(Run& run) {
    run.scrollback_seen = run.emulator->scrollback().size();
}

// A pause, as the back end makes one: the first frame scrolls away what the
// terminal showed; then the present; then the exit sequence made ready.
void frame(Run& run) {
    Rows scrolled_away;
    if (!run.framed) {
        for (std::string line : emulator_rows(run)) {
            line.erase(line.find_last_not_of(' ') + 1);
            scrolled_away.push_back(line);
        }
        send(run, [&](Bytes& out) { scroll_away(run.screen, run.view, out); });
    }
    // The rows about to leave the window, as the terminal will show them.
    int old_top = run.view.top;
    int new_top = window_top(run.screen, run.view.rows);
    for (int row = old_top; row < new_top && row < old_top + run.view.rows; ++row) {
        scrolled_away.push_back(expected_line(run.screen, run.view, row));
    }
    send(run, [&](Bytes& out) { present(run.screen, run.view, out); });
    restart_change_spans(run.screen);
    run.framed = true;
    prepare_exit_sequence(run.screen, run.view, run.exit_sequence);
    run.lowest_drawn_row = run.screen.lowest_drawn_row;

    Rows expected = expected_rows(run.screen, run.view);
    Rows shown = emulator_rows(run);
    if (shown != expected) {
        fail("the terminal does not show the model's window", expected, shown);
    }
    check_position("after a frame", expected_cursor(run.screen, run.view), emulator_cursor(run));
    check_scrollback(run, scrolled_away, "after a frame");
    Output again;
    sent.clear();
    present(run.screen, run.view, again.bytes);
    collect(again.bytes);
    if (!sent.empty()) {
        fail("a second present of the same model sent " + std::to_string(sent.size()) + " bytes",
             {}, {});
    }
}

// A fatal signal or a stop: the tty echoes "^C" (or "^Z", or nothing for a
// kill) at the cursor, and the handler writes the exit sequence. After it,
// the picture is whole, and the cursor is at column 0 under the lowest row
// drawn: there, or on the bottom row with the terminal scrolled up by one.
// It may come between frames, the model drawn on since: the terminal and
// the exit sequence are still those of the last frame.
void interrupt(Run& run, bool echo, const char* echoed) {
    Rows before = emulator_rows(run);
    if (echo) {
        feed(run, echoed);
    }
    feed(run, std::string(run.exit_sequence.data, run.exit_sequence.length));
    int under = run.lowest_drawn_row + 1 - run.view.top;
    under = under < 0 ? 0 : under;
    Rows expected = before;
    Rows pushed;
    if (under >= run.view.rows) {
        std::string top_line = expected.front();
        top_line.erase(top_line.find_last_not_of(' ') + 1);
        pushed.push_back(top_line);
        expected.erase(expected.begin());
        expected.push_back(std::string(static_cast<std::size_t>(run.view.columns), ' '));
        under = run.view.rows - 1;
    }
    Rows shown = emulator_rows(run);
    if (shown != expected) {
        fail(std::string("after the exit sequence") + (echo ? ", with the echo" : ""), expected,
             shown);
    }
    check_position("after the exit sequence", {0, under}, emulator_cursor(run));
    check_scrollback(run, pushed, "after the exit sequence");
}

// Lines of some earlier program, the last one maybe left without a newline.
void write_lines(Run& run, int lines, int length, bool newline_at_end) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + line % 26));
        if (line + 1 < lines || newline_at_end) {
            text += '\n';
        }
    }
    feed(run, text);
}

void new_emulator(Run& run, int columns, int rows) {
    run.emulator.reset(new Emulator(columns, rows));
    run.scrollback_seen = 0;
}

void restart(Run& run, int columns, int rows, bool resized) {
    send(run, [&](Bytes& out) {
        restart_view(run.screen, run.view, columns, rows, run.line_feed_returns, resized, out);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input = {data, size};
    static Run run;  // large: a screen and a view
    int columns = input.number(1, 120);
    int rows = input.number(1, 40);
    run.line_feed_returns = input.byte() % 2 == 0;
    reset_screen(run.screen);
    start_view(run.view, columns, rows, run.line_feed_returns);
    run.framed = false;
    run.lowest_drawn_row = -1;
    run.exit_sequence.length = 0;
    new_emulator(run, columns, rows);
    write_lines(run, input.number(0, 50), input.number(0, 130), input.byte() % 2 == 0);
    skip_scrollback(run);

    while (!input.empty()) {
        switch (input.byte() % 11) {
            case 0:
            case 1:
            case 2: {
                std::string text;
                for (int count = input.number(1, 16); count > 0; --count) {
                    text += piece(input.byte());
                }
                write_text(run.screen, text.data(), text.size());
                break;
            }
            case 3:
            case 4: {
                int x = input.number(-3, 90);
                int y = input.number(-3, 34);
                move_cursor(run.screen, x, y);
                break;
            }
            case 5:
                frame(run);
                break;
            case 6: {
                // The terminal reflows or drops what it held; a new emulator
                // with lines of its own stands for that, since libvterm's own
                // resize goes wrong on some sizes.
                int new_columns = input.number(1, 120);
                int new_rows = input.number(1, 40);
                new_emulator(run, new_columns, new_rows);
                write_lines(run, new_rows, new_columns, false);
                skip_scrollback(run);
                restart(run, new_columns, new_rows, true);
                frame(run);
                break;
            }
            case 7:
                if (run.framed) {
                    interrupt(run, input.byte() % 2 == 0, "^Z");
                    // The shell's lines, and the command line that continues us.
                    write_lines(run, input.number(0, 3), input.number(0, 30), true);
                    skip_scrollback(run);
                }
                restart(run, run.view.columns, run.view.rows, false);
                frame(run);
                break;
            case 8:
                restart(run, run.view.columns, run.view.rows, false);
                frame(run);
                break;
            case 9:
                if (!run.framed) {
                    frame(run);
                }
                interrupt(run, input.byte() % 2 == 0, "^C");
                return 0;
            case 10:
                // Allowed at any time: the next present sends every cell.
                forget_view(run.view);
                break;
        }
    }
    return 0;
}
