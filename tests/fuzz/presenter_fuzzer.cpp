// Round trips through both views of the screen model. The input chooses one.
//
// The VT view: the POSIX back end's choices (terminal_back_end.h), every
// byte they send fed to libvterm. The input chooses the terminal (1 to 120
// columns, 1 to 40 rows, ONLCR or not), what was on it before, and then a
// sequence of steps:
//   text        written at the model's cursor, from an alphabet of printable
//               ASCII, newlines, control characters, Hangul, other wide and
//               narrow characters, and malformed UTF-8
//   move        the model's cursor, on the grid or off it
//   frame       a pause: the present
//   resize      a window of a new size (or the same), which moves what it
//               showed anywhere, then the repaint
//   stop        the echo of Ctrl-Z, what the program writes after a signal,
//               the shell's lines over the terminal, then the continue and
//               its repaint
//   continue    a SIGCONT alone, then the repaint
//   interrupt   maybe the last frames lost, or the last one cut short (the
//               tty discards what the terminal has not yet received), the
//               echo of Ctrl-C or none (a kill), what the program writes
//               after a signal; the end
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
// program's texts hold. The cut four-byte sequence among the malformed
// pieces is one that a continuation byte after it completes to U+10000,
// not to an emoji.
//
// The console buffer: the Windows back end's choices (buffer_back_end.h),
// every call made on the buffer double (support/buffer_double.h), which
// holds earlier text at the start. The same input bytes choose the
// buffer's size, then the same steps, but:
//   text, move  through the back end: on a buffer that holds the drawing,
//               out as they come; on a smaller one, into the model alone
//   frame, forget
//               a pause: a look at the size, the present
//   continue    a pause whose last look is recent: the present alone
//   resize, stop
//               the buffer takes a new size, holding junk, or the size of
//               the last look again, holding what it held then; then, as a
//               byte of the input says, a pause, or none, so that the text
//               after it meets a buffer the back end has not seen
//   interrupt   Ctrl-C: the handler puts the cursor under the drawing; the end
// After every call, the history holds only rows that the window rule
// pushed, and no call writes past the buffer's edge. After every pause, the
// buffer shows the model's window (support/back_end_checks.h), and the same
// present again writes nothing. After Ctrl-C, the picture is as it was, and
// the cursor at column 0 of the row under the lowest row drawn, or the
// bottom row.
//
// A check that fails prints what differs and aborts, which libFuzzer takes
// for a crash and the replay driver for a failed test.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/run.h"
#include "console/buffer_back_end.h"
#include "console/console.h"
#include "console/terminal_back_end.h"
#include "console/window.h"
#include "support/back_end_checks.h"
#include "support/buffer_double.h"
#include "support/emulator.h"
#include "support/model_view.h"
#include "support/run_figures.h"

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

// ---- The program's steps, in both views ----------------------------------------

void write_some_text(Input& input, TerminalBackEnd& back_end) {
    std::string text;
    for (int count = input.number(1, 16); count > 0; --count) {
        text += piece(input.byte());
    }
    back_end_print(back_end, text.data(), text.size());
}

// The model's cursor, on the grid or off it.
void move_somewhere(Input& input, TerminalBackEnd& back_end) {
    int x = input.number(-3, 90);
    int y = input.number(-3, 34);
    back_end_set_cursor(back_end, x, y);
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

// ---- The terminal and the back end's view of it ---------------------------------

struct Session {
    TerminalBackEnd back_end;  // large: a screen and a view
    std::unique_ptr<Emulator> emulator;
    bool line_feed_returns;
    std::size_t scrollback_seen = 0;  // lines of it already accounted for
    // Everything fed to this emulator, each piece marked as the program's
    // or not (the tty's echo, the shell's lines), and where each frame's
    // bytes begin: so that a terminal that lost the last frames can be made.
    std::vector<std::pair<std::string, bool>> fed;
    std::vector<std::size_t> frame_starts;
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
void feed_emulator(Session& session, const std::string& bytes) {
    if (session.line_feed_returns) {
        session.emulator->feed(bytes);
    } else {
        session.emulator->write(bytes);
    }
}

void feed(Session& session, const std::string& bytes, bool from_program = false) {
    feed_emulator(session, bytes);
    session.fed.emplace_back(bytes, from_program);
}

// Sends what one of the presenter's calls writes.
template <typename Action>
void send(Session& session, Action action) {
    Output output;
    sent.clear();
    action(output.bytes);
    collect(output.bytes);
    feed(session, sent, true);
}

Rows emulator_rows(const Session& session) {
    return session.emulator->rows();
}

Position emulator_cursor(const Session& session) {
    return {session.emulator->cursor_x(), session.emulator->cursor_y()};
}

// What the scrollback gained since it was last looked at must be lines.
// libvterm keeps no scrollback for a terminal of one row (it scrolls it by
// erasing it), so there is nothing to look at there.
void check_scrollback(Session& session, const Rows& lines, const char* what) {
    const Rows& scrollback = session.emulator->scrollback();
    if (session.back_end.view.rows == 1) {
        return;
    }
    Rows gained(scrollback.begin() + static_cast<long>(session.scrollback_seen), scrollback.end());
    if (gained != lines) {
        fail(std::string(what) + ": the scrollback gained other lines", lines, gained);
    }
    session.scrollback_seen = scrollback.size();
}

void skip_scrollback(Session& session) {
    session.scrollback_seen = session.emulator->scrollback().size();
}

// The lines that a pause must push into the scrollback. Before the first
// frame, what the terminal shows goes there, and the blank terminal then
// stands for the model's window wherever that is; after it, the rows that
// leave the window, as the terminal showed them. A restart starts the view
// where the window is, so none leave it then; after a resize it erases the
// terminal first, as its content has moved anywhere.
Rows lines_for_scrollback(const Session& session, bool restarting, bool erasing) {
    const TerminalBackEnd& back_end = session.back_end;
    Rows lines;
    if (!back_end.scrolled_away) {
        for (std::string line : emulator_rows(session)) {
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(erasing ? "" : line);
        }
    } else if (!restarting) {
        int old_top = back_end.view.top;
        int new_top = window_top(back_end.screen, back_end.view.rows);
        for (int row = old_top; row < new_top && row < old_top + back_end.view.rows; ++row) {
            lines.push_back(expected_line(back_end.screen, back_end.view.columns, row));
        }
    }
    return lines;
}

// What every pause must leave: the model's window on the terminal, the
// cursor where the model has it, scrolled_away in the scrollback, and a
// terminal so up to date that the same present again sends nothing.
void check_frame(Session& session, const Rows& scrolled_away) {
    const TerminalBackEnd& back_end = session.back_end;
    Rows expected = expected_rows(back_end.screen, back_end.view);
    Rows shown = emulator_rows(session);
    if (shown != expected) {
        fail("the terminal does not show the model's window", expected, shown);
    }
    const TerminalView& view = back_end.view;
    check_cursor("after a frame", cursor_fault(back_end.screen, view.top, view.columns, view.rows,
                                               emulator_cursor(session)));
    check_scrollback(session, scrolled_away, "after a frame");
    Output again;
    sent.clear();
    back_end_present(session.back_end, again.bytes);
    collect(again.bytes);
    if (!sent.empty()) {
        fail("a second present of the same model sent " + std::to_string(sent.size()) + " bytes",
             {}, {});
    }
}

// A pause.
void frame(Session& session) {
    session.frame_starts.push_back(session.fed.size());
    Rows scrolled_away = lines_for_scrollback(session, false, false);
    send(session, [&](Bytes& out) { back_end_present(session.back_end, out); });
    check_frame(session, scrolled_away);
}

// A SIGCONT or a SIGWINCH (resized), at the terminal's size now: the
// repaint is a frame.
void restart(Session& session, int columns, int rows, bool resized) {
    session.frame_starts.push_back(session.fed.size());
    Rows scrolled_away = lines_for_scrollback(session, true, resized);
    send(session, [&](Bytes& out) {
        back_end_restart(session.back_end, columns, rows, session.line_feed_returns, resized, out);
    });
    check_frame(session, scrolled_away);
}

// The terminal may have lost the last frames: the tty discards what the
// terminal has not yet received when it sees the key, before it echoes.
// Then it is as if it had received the bytes of all frames but the last
// lost ones, and only a part of the earliest of those (kept, of 256). A
// signal that comes while a frame is being written cuts it short the same
// way: the back end writes no more of it.
struct Loss {
    int frames;
    int kept;
};

void lose_frames(Session& session, Loss loss) {
    std::size_t last_foreign = 0;
    for (std::size_t i = 0; i < session.fed.size(); ++i) {
        if (!session.fed[i].second) {
            last_foreign = i + 1;
        }
    }
    std::vector<std::size_t> starts;
    for (std::size_t start : session.frame_starts) {
        if (start >= last_foreign) {
            starts.push_back(start);
        }
    }
    if (loss.frames == 0 || starts.empty()) {
        return;
    }
    std::size_t from = starts[starts.size() - std::min<std::size_t>(loss.frames, starts.size())];
    std::vector<std::pair<std::string, bool>> fed = session.fed;
    const TerminalView& view = session.back_end.view;
    session.emulator.reset(new Emulator(view.columns, view.rows));
    session.fed.clear();
    for (std::size_t i = 0; i < from; ++i) {
        feed(session, fed[i].first, fed[i].second);
    }
    // Cut between characters: libvterm reads a character cut across two
    // writes otherwise than the same bytes in one, which says nothing of
    // the program. A cut inside an escape sequence stays.
    const std::string& cut = fed[from].first;
    std::size_t kept = cut.size() * static_cast<std::size_t>(loss.kept) / 256;
    while (kept > 0 && kept < cut.size() &&
           (static_cast<unsigned char>(cut[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    feed(session, cut.substr(0, kept), true);
}

// A signal that ends or stops the run, maybe after the terminal lost the
// last frames: the tty echoes "^C" (or "^Z", or nothing for a kill) at the
// terminal's cursor, and the back end writes what it writes after a signal,
// from the model as it stands. After it, the terminal shows the model's
// window whole, and the cursor is at column 0 under the lowest row drawn:
// there, or on the bottom row with the terminal scrolled up by one.
void interrupt(Session& session, bool echo, const char* echoed, Loss loss = {0, 0}) {
    lose_frames(session, loss);
    if (echo) {
        feed(session, echoed);
    }
    const Screen& screen = session.back_end.screen;
    const TerminalView& view = session.back_end.view;
    Rows pushed;
    int old_top = view.top;
    int new_top = window_top(screen, view.rows);
    for (int row = old_top; row < new_top && row < old_top + view.rows; ++row) {
        pushed.push_back(expected_line(screen, view.columns, row));
    }
    send(session, [&](Bytes& out) { back_end_interrupt(session.back_end, out); });
    Rows expected = expected_rows(screen, view);
    int under = screen.lowest_drawn_row + 1 - view.top;
    under = under < 0 ? 0 : under;
    if (under >= view.rows) {
        std::string top_line = expected.front();
        top_line.erase(top_line.find_last_not_of(' ') + 1);
        pushed.push_back(top_line);
        expected.erase(expected.begin());
        expected.push_back(std::string(static_cast<std::size_t>(view.columns), ' '));
        under = view.rows - 1;
    }
    Rows shown = emulator_rows(session);
    if (shown != expected) {
        fail(std::string("after a signal") + (echo ? ", with the echo" : "") +
                 (loss.frames > 0 ? ", the last frames lost" : ""),
             expected, shown);
    }
    check_position("after a signal", {0, under}, emulator_cursor(session));
    if (loss.frames == 0) {
        check_scrollback(session, pushed, "after a signal");
    } else {
        skip_scrollback(session);
    }
}

// Lines of some earlier program, the last one maybe left without a newline.
void write_lines(Session& session, int lines, int length, bool newline_at_end) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + line % 26));
        if (line + 1 < lines || newline_at_end) {
            text += '\n';
        }
    }
    feed(session, text);
}

void new_emulator(Session& session, int columns, int rows) {
    session.emulator.reset(new Emulator(columns, rows));
    session.scrollback_seen = 0;
    session.fed.clear();
    session.frame_starts.clear();
}

// ---- The console buffer and the Windows back end --------------------------------

using buffer_double::buffer;

struct BufferSession {
    BufferBackEnd back_end;  // large: a screen
    // The buffer as the program last left it at the size it last saw. A
    // console resized and then given back that size keeps what it showed
    // then: the program cannot tell, and need not. Unless the program wrote
    // while it had the other size: then nobody knows what it shows, and the
    // fuzzer gives it another size, which a look can tell.
    buffer_double::Buffer at_size_seen;
    bool written_unseen = false;
    int refused_before_resize = 0;
};

void check_fault(const char* what, const std::string& fault) {
    if (!fault.empty()) {
        fail(std::string(what) + ": " + fault, {}, buffer.faults);
    }
}

// A call into the back end, with what must hold after it.
template <typename Call>
void call(BufferSession& session, const char* what, Call action, bool present = false) {
    BeforeCall before = before_call(session.back_end, present);
    action();
    check_fault(what, call_fault(before, session.back_end));
    const BufferView& view = session.back_end.view;
    if (view.columns == buffer.columns && view.rows == buffer.rows) {
        session.at_size_seen = buffer;
        session.written_unseen = false;
    } else {
        session.written_unseen = true;
    }
}

// A pause, as the Windows back end makes one: a present, with a look at the
// size first if look. The same present again must write nothing.
void pause(BufferSession& session, bool look) {
    BufferBackEnd& back_end = session.back_end;
    call(
        session, "at a pause", [&] { back_end_present(back_end, buffer_double::CONSOLE, look); },
        true);
    check_fault("after a pause", present_fault(back_end, session.refused_before_resize));
    buffer.log.clear();
    back_end_present(back_end, buffer_double::CONSOLE, false);
    for (const std::string& made : buffer.log) {
        if (made.compare(0, 6, "cursor") != 0) {
            fail("a second present of the same model made a call: " + made, {}, {});
        }
    }
}

void resize(BufferSession& session, int columns, int rows) {
    const BufferView& view = session.back_end.view;
    bool size_seen = columns == view.columns && rows == view.rows;
    if (size_seen && !session.written_unseen) {
        Rows history = buffer.history;
        int refused = buffer.refused;
        buffer = session.at_size_seen;
        buffer.history = history;
        buffer.refused = refused;
    } else {
        if (size_seen) {
            columns = columns < 120 ? columns + 1 : columns - 1;
        }
        buffer_double::resize_with_junk(columns, rows);
    }
    session.refused_before_resize = buffer.refused;
}

// Ctrl-C, on the handler's thread: the cursor at column 0 under the drawing,
// or on the bottom row, and nothing else changed.
void interrupt(BufferSession& session) {
    Rows before = buffer_double::shown();
    BufferBackEnd& back_end = session.back_end;
    call(session, "at Ctrl-C", [&] { back_end_interrupt(back_end, buffer_double::CONSOLE); });
    if (buffer_double::shown() != before) {
        fail("Ctrl-C changed the picture", before, buffer_double::shown());
    }
    int under = back_end.screen.lowest_drawn_row + 1 - back_end.view.top;
    int bottom = buffer.rows - 1;
    Position expected = {0, under < 0 ? 0 : under > bottom ? bottom : under};
    check_position("after Ctrl-C", expected, buffer.cursor);
}

int fuzz_buffer(Input& input, int columns, int rows) {
    static BufferSession session;
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    start_buffer_back_end(session.back_end, buffer_double::CONSOLE);
    back_end_set_cursor(session.back_end, 0, 0);  // as the program starts
    session.at_size_seen = buffer;
    session.written_unseen = false;
    session.refused_before_resize = 0;
    BufferBackEnd& back_end = session.back_end;
    input.byte();  // the earlier lines, which the double holds anyway
    input.byte();
    input.byte();
    while (!input.empty()) {
        switch (input.byte() % 11) {
            case 0:
            case 1:
            case 2: {
                std::string text;
                for (int count = input.number(1, 16); count > 0; --count) {
                    text += piece(input.byte());
                }
                call(session, "after a text", [&] {
                    back_end_print(back_end, buffer_double::CONSOLE, text.data(), text.size());
                });
                break;
            }
            case 3:
            case 4: {
                int x = input.number(-3, 90);
                int y = input.number(-3, 34);
                call(session, "after a move", [&] { back_end_set_cursor(back_end, x, y); });
                break;
            }
            case 6:
            case 7: {
                bool then_pause = input.byte() % 2 == 0;
                int new_columns = input.number(1, 120);
                int new_rows = input.number(1, 40);
                resize(session, new_columns, new_rows);
                if (then_pause) {
                    pause(session, true);
                }
                break;
            }
            case 8:
                pause(session, false);  // a pause whose last look is recent
                break;
            case 9:
                interrupt(session);
                return 0;
            default:
                pause(session, true);
                break;
        }
    }
    return 0;
}

// ---- The program's own stream, on the console buffer -------------------------------

// What the program asks of its console, recorded once from its real run.
struct ProgramCall {
    enum { CURSOR, TEXT, PAUSE } kind;
    int x, y;
    std::string text;
    int milliseconds;
};

std::vector<ProgramCall> program_calls;

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    program_calls.push_back({ProgramCall::CURSOR, x, y, "", 0});
}

void print_text(const char* format, ...) {
    char text[1024];
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    program_calls.push_back(
        {ProgramCall::TEXT, 0, 0, std::string(text, length > 0 ? length : 0), 0});
}

void pause_ms(std::int32_t milliseconds) {
    program_calls.push_back({ProgramCall::PAUSE, 0, 0, "", milliseconds});
}

namespace {

const std::vector<ProgramCall>& program_stream() {
    static bool recorded = [] {
        std::uint8_t maze[MAZE_HEIGHT][MAZE_WIDTH];
        load_layout(maze, BUILTIN_LAYOUT);
        run_maze(maze);
        return true;
    }();
    (void)recorded;
    return program_calls;
}

// Something that happens to the console at a moment of the run: a resize of
// a kind, or Ctrl-C.
struct StreamEvent {
    int at;  // milliseconds from the start
    bool interrupt;
    int columns;
    int rows;
    buffer_double::Resize kind;
};

using StreamClock = std::chrono::steady_clock;

struct StreamRun {
    BufferBackEnd back_end;  // large: a screen
    std::vector<StreamEvent> events;
    std::size_t next_event;
    StreamClock::time_point start;
    StreamClock::time_point current;
    PauseTiming<StreamClock::time_point> timing;
    bool checking;  // from the first event on: before it, the run is the plain one
    bool interrupted;
    std::size_t calls_at_interrupt;
    int refused_before_resize;
};

StreamRun stream;

template <typename Call>
void stream_call(const char* what, Call action, bool present = false) {
    if (!stream.checking) {
        action();
        return;
    }
    BeforeCall before = before_call(stream.back_end, present);
    action();
    check_fault(what, call_fault(before, stream.back_end));
    buffer.faults.clear();
    if (present) {
        check_fault("after a pause", present_fault(stream.back_end, stream.refused_before_resize));
    }
}

// The buffer as Ctrl-C's handler leaves it: the cursor at column 0 under
// the drawing, or on the bottom row, and nothing else changed.
void stream_interrupt() {
    Rows before = buffer_double::shown();
    BufferBackEnd& back_end = stream.back_end;
    stream_call("at Ctrl-C", [&] { back_end_interrupt(back_end, buffer_double::CONSOLE); });
    if (buffer_double::shown() != before) {
        fail("Ctrl-C changed the picture", before, buffer_double::shown());
    }
    int under = back_end.screen.lowest_drawn_row + 1 - back_end.view.top;
    int bottom = buffer.rows - 1;
    Position expected = {0, under < 0 ? 0 : under > bottom ? bottom : under};
    check_position("after Ctrl-C", expected, buffer.cursor);
    stream.interrupted = true;
    stream.calls_at_interrupt = buffer.log.size();
}

// The events due before then; with at_then, those due then too. An event
// due as a pause ends comes after its last look, before the program's next
// call.
void happen_until(StreamClock::time_point until, bool at_then = false) {
    while (stream.next_event < stream.events.size()) {
        auto due = stream.start + std::chrono::milliseconds(stream.events[stream.next_event].at);
        if (due > until || (due == until && !at_then)) {
            break;
        }
        const StreamEvent& event = stream.events[stream.next_event++];
        stream.checking = true;
        if (stream.interrupted) {
            continue;
        }
        if (event.interrupt) {
            stream_interrupt();
            continue;
        }
        // Nobody can tell a buffer given back the size that the back end
        // last saw from one never resized: the fuzzer gives it another.
        const BufferView& view = stream.back_end.view;
        int columns = event.columns;
        if (columns == view.columns && event.rows == view.rows) {
            columns = columns < 120 ? columns + 1 : columns - 1;
        }
        if (columns != buffer.columns || event.rows != buffer.rows) {
            buffer_double::resize(columns, event.rows, event.kind);
            stream.refused_before_resize = buffer.refused;
        }
    }
}

struct FuzzClock {
    using time_point = StreamClock::time_point;
    using duration = StreamClock::duration;
    time_point now() const { return stream.current; }
    void wait_until(time_point end) {
        happen_until(end);
        stream.current = std::max(stream.current, end);
    }
};

// A size near the one given, or any.
int size_near(Input& input, int size, int largest) {
    int choice = input.byte();
    int near = size + choice % 7 - 3;
    int any = 1 + choice % largest;
    return std::clamp(choice < 160 ? near : any, 1, largest);
}

// The program's real run on a buffer of that size, resized at any moment of
// it (in the final pause too) in any of the ways consoles resize, and maybe
// cut short by Ctrl-C; every call checked from the first event on, and
// after Ctrl-C no call at all.
int fuzz_program_stream(Input& input, int columns, int rows) {
    const std::vector<ProgramCall>& calls = program_stream();
    const int run_length = static_cast<int>(BUILTIN_RUN_TIME.count());
    stream.events.clear();
    int event_columns = columns;
    int event_rows = rows;
    while (!input.empty()) {
        StreamEvent event = {};
        int high = input.byte();
        event.at = run_length - (high * 256 + input.byte()) % (run_length + 1);
        int what = input.byte();
        event.interrupt = what % 8 == 7;
        event.kind = buffer_double::RESIZE_KINDS[what % 4];
        event_columns = event.columns = size_near(input, event_columns, 120);
        event_rows = event.rows = size_near(input, event_rows, 40);
        stream.events.push_back(event);
    }
    std::stable_sort(stream.events.begin(), stream.events.end(),
                     [](const StreamEvent& a, const StreamEvent& b) { return a.at < b.at; });
    buffer_double::start_with_earlier_text(columns, rows);
    start_checks();
    start_buffer_back_end(stream.back_end, buffer_double::CONSOLE);
    stream.next_event = 0;
    stream.start = StreamClock::time_point(std::chrono::seconds(1000));
    stream.current = stream.start;
    start_pause_timing(stream.timing, stream.start);
    stream.checking = false;
    stream.interrupted = false;
    stream.refused_before_resize = 0;
    FuzzClock clock;
    BufferBackEnd& back_end = stream.back_end;
    for (const ProgramCall& call : calls) {
        happen_until(stream.current, true);
        switch (call.kind) {
            case ProgramCall::CURSOR:
                stream_call("after a move", [&] { back_end_set_cursor(back_end, call.x, call.y); });
                break;
            case ProgramCall::TEXT:
                stream_call("after a text", [&] {
                    back_end_print(back_end, buffer_double::CONSOLE, call.text.data(),
                                   call.text.size());
                });
                break;
            case ProgramCall::PAUSE:
                back_end_pause(back_end, buffer_double::CONSOLE, clock, stream.timing,
                               std::chrono::milliseconds(call.milliseconds),
                               [](auto present) { stream_call("at a pause", present, true); });
                break;
        }
    }
    happen_until(stream.current + std::chrono::hours(1));
    if (stream.interrupted && buffer.log.size() != stream.calls_at_interrupt) {
        fail("a call after Ctrl-C: " + buffer.log[stream.calls_at_interrupt], {}, {});
    }
    if (!stream.interrupted) {
        stream_call(
            "at the last look", [&] { back_end_present(back_end, buffer_double::CONSOLE, true); },
            true);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input = {data, size};
    static Session session;  // large: a back end
    int columns = input.number(1, 120);
    int rows = input.number(1, 40);
    // The third byte picks the mode: bits 3, 2, 1 at 0, 1, 1, the program's own
    // stream on the console buffer; else bit 1 set, steps on the buffer;
    // else steps on a VT terminal, whose ONLCR bit 0 gives, set for off.
    int kind = input.byte();
    bool program_stream = (kind & 0x0E) == 0x06;
    bool buffer_steps = (kind & 0x02) != 0;
    if (program_stream) {
        return fuzz_program_stream(input, columns, rows);
    }
    if (buffer_steps) {
        return fuzz_buffer(input, columns, rows);
    }
    session.line_feed_returns = (kind & 0x01) == 0;
    start_terminal_back_end(session.back_end, columns, rows, session.line_feed_returns);
    new_emulator(session, columns, rows);
    // One decision at a time: the order in which a call's arguments are
    // worked out differs between compilers.
    int lines = input.number(0, 50);
    int length = input.number(0, 130);
    write_lines(session, lines, length, input.byte() % 2 == 0);
    skip_scrollback(session);

    while (!input.empty()) {
        switch (input.byte() % 11) {
            case 0:
            case 1:
            case 2:
                write_some_text(input, session.back_end);
                break;
            case 3:
            case 4:
                move_somewhere(input, session.back_end);
                break;
            case 5:
                frame(session);
                break;
            case 6: {
                // The terminal reflows or drops what it held; a new emulator
                // with lines of its own stands for that, since libvterm's own
                // resize goes wrong on some sizes.
                int new_columns = input.number(1, 120);
                int new_rows = input.number(1, 40);
                new_emulator(session, new_columns, new_rows);
                write_lines(session, new_rows, new_columns, false);
                skip_scrollback(session);
                restart(session, new_columns, new_rows, true);
                break;
            }
            case 7:
                if (session.back_end.scrolled_away) {  // a frame has gone out
                    interrupt(session, input.byte() % 2 == 0, "^Z");
                    // The shell's lines, and the command line that continues us.
                    int shell_lines = input.number(0, 3);
                    write_lines(session, shell_lines, input.number(0, 30), true);
                    skip_scrollback(session);
                }
                restart(session, session.back_end.view.columns, session.back_end.view.rows, false);
                break;
            case 8:
                restart(session, session.back_end.view.columns, session.back_end.view.rows, false);
                break;
            case 9: {
                if (!session.back_end.scrolled_away) {
                    frame(session);
                }
                // Bit 0: no echo (a kill); bits 6 and 7: how many frames
                // the terminal lost; bit 5: the signal came while the last
                // one was being written, which loses the rest of it.
                int how = input.byte();
                int lost = std::max(how / 64, how / 32 % 2);
                Loss loss = {lost, lost > 0 ? input.byte() : 0};
                interrupt(session, how % 2 == 0, "^C", loss);
                return 0;
            }
            case 10:
                // Allowed at any time: the next present sends every cell.
                forget_view(session.back_end.view);
                break;
        }
    }
    return 0;
}
