// The VT view: the POSIX back end's choices (terminal.h), every
// byte they send fed to libvterm. The input chooses the terminal: 1 to 120
// columns, 1 to 40 rows, ONLCR or not. Then what was on it before, and a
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
//               tty discards what the terminal has not yet received), or,
//               before any frame, the first one withheld with its
//               scroll-away; the echo of Ctrl-C or none (a kill), what the
//               program writes after a signal; the end
//   forget      the view forgets what the terminal shows, as it may at any time
//
// The steps are picked by take_steps (fuzz_steps.h). After every frame:
//   the terminal shows the model's window, cell for cell;
//   the cursor is where cursor_fault (support/model_view.h) allows;
//   the scrollback gained the rows that left the window, and no others;
//   the same present again sends nothing.
// After an interrupt or a stop, the picture is whole, and the cursor is at
// column 0 under the lowest row drawn. The lines on the terminal before the
// run are in its scrollback.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal.h"
#include "console/window.h"
#include "fuzz/fuzz_steps.h"
#include "support/emulator.h"
#include "support/model_view.h"

namespace fuzz {

namespace {

// ---- The terminal and the back end's view of it ---------------------------------

struct Session {
    TerminalBackEnd back_end;  // large: a screen and a view
    std::unique_ptr<Emulator> emulator;
    int columns, rows;  // the terminal's
    bool line_feed_returns;
    // The model row on the terminal's top row at the last check, as the
    // model's newlines scrolled it (top_by_newlines).
    int top = 0;
    std::size_t scrollback_seen = 0;  // lines of it already accounted for
    // Every piece fed to this emulator, marked true if the program sent it.
    // The others are the tty's echo and the shell's lines. With the start of
    // each frame, this rebuilds a terminal that lost the last frames.
    std::vector<std::pair<std::string, bool>> fed;
    std::vector<std::size_t> frame_starts;
    // The lines on the terminal before the run, one after the other; empty
    // once a resize has given the terminal other lines.
    std::string earlier;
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
    if (session.rows == 1) {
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

// The top `count` rows the terminal shows, as the scrollback keeps them:
// without their trailing blanks.
Rows shown_lines(const Session& session, int count) {
    Rows lines;
    for (std::string line : emulator_rows(session)) {
        if (static_cast<int>(lines.size()) == count) {
            break;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// The lines that a pause must push into the scrollback.
// Before the first frame: all the terminal shows, by the scroll-away. The
// blank terminal then stands for the model's window, wherever that is.
// After it: the rows that leave the window, as the terminal showed them.
// They are the rows from the top at the last check down to the top now, but
// no more than the terminal has rows.
Rows lines_for_scrollback(const Session& session) {
    Rows lines;
    if (!session.back_end.scrolled_away) {
        return shown_lines(session, session.rows);
    }
    int top = top_by_newlines(session.back_end.screen, session.rows);
    for (int row = session.top; row < top && row < session.top + session.rows; ++row) {
        lines.push_back(expected_line(session.back_end.screen, session.columns, row));
    }
    return lines;
}

// What every pause must leave. The terminal shows the model's window, with
// the cursor where the model has it. The scrollback gained scrolled_away.
// The same present again sends nothing.
void check_frame(Session& session, const Rows& scrolled_away) {
    const Screen& screen = session.back_end.screen;
    session.top = top_by_newlines(screen, session.rows);
    Rows expected = expected_rows(screen, session.top, session.columns, session.rows);
    Rows shown = emulator_rows(session);
    if (shown != expected) {
        fail("the terminal does not show the model's window", expected, shown);
    }
    check_cursor("after a frame", cursor_fault(screen, session.top, session.columns, session.rows,
                                               emulator_cursor(session)));
    check_scrollback(session, scrolled_away, "after a frame");
    Output again;
    sent.clear();
    terminal_present(session.back_end, again.bytes);
    collect(again.bytes);
    if (!sent.empty()) {
        fail("a second present of the same model sent " + std::to_string(sent.size()) + " bytes",
             {}, {});
    }
}

// Before anything else, the program sends the scroll-away alone. The
// terminal has read it before the first frame is written: console_posix.cpp
// drains it. So a loss of frames never takes it with them.
void scroll_away_alone(Session& session) {
    if (!session.back_end.scrolled_away) {
        send(session, [&](Bytes& out) { terminal_scroll_away(session.back_end, out); });
    }
}

// A pause.
void frame(Session& session) {
    Rows scrolled_away = lines_for_scrollback(session);
    scroll_away_alone(session);
    session.frame_starts.push_back(session.fed.size());
    send(session, [&](Bytes& out) { terminal_present(session.back_end, out); });
    check_frame(session, scrolled_away);
}

// The lines on the terminal before the run must be in its scrollback once a
// signal has ended or stopped it, whatever frames the terminal lost. A
// line wider than the terminal is there as its rows, one after the other.
// The lines hold no blank, so blanks are left out: without ONLCR the lines
// went down as a staircase.
void check_earlier_kept(const Session& session) {
    if (session.earlier.empty() || session.rows == 1) {
        return;  // libvterm keeps no scrollback for one row
    }
    std::string kept;
    for (const std::string& line : session.emulator->scrollback()) {
        std::copy_if(line.begin(), line.end(), std::back_inserter(kept),
                     [](char cell) { return cell != ' '; });
    }
    if (kept.find(session.earlier) == std::string::npos) {
        fail("after a signal, the earlier lines are not all in the scrollback", {session.earlier},
             session.emulator->scrollback());
    }
}

// A SIGCONT or a SIGWINCH (resized), at the terminal's size now: the
// repaint is a frame. Nothing is erased, so the terminal's lines must go
// where the user can still find them:
//   - after a continue, all the terminal shows goes to the scrollback;
//   - after a resize to k more rows, its top k rows: a terminal that grows
//     may have pulled that many back from its scrollback;
//   - after a resize to as many rows or fewer, none.
// `grown` is how many rows the terminal gained, if it was resized.
void restart(Session& session, bool resized, int grown = 0) {
    // The scroll-away still owed goes out first, at the size the view knew.
    // After a resize it goes over the terminal's own lines.
    if (!session.back_end.scrolled_away) {
        Rows earlier = lines_for_scrollback(session);
        scroll_away_alone(session);
        if (resized) {
            skip_scrollback(session);
        } else {
            check_scrollback(session, earlier, "after the scroll-away");
        }
    }
    Rows scrolled_away;
    if (!resized) {
        scrolled_away = shown_lines(session, session.rows);
    } else if (grown > 0) {
        scrolled_away = shown_lines(session, grown);
    }
    session.frame_starts.push_back(session.fed.size());
    send(session, [&](Bytes& out) {
        terminal_repaint(session.back_end, session.columns, session.rows, !resized, out);
    });
    check_frame(session, scrolled_away);
}

// The terminal may have lost the last frames. At the key, before it
// echoes, the tty discards what the terminal has not yet received. The
// terminal then got every frame but the last `frames`, and of the earliest
// lost one only its first kept/256. A signal in the middle of a frame cuts
// it short the same way: the back end writes no more of it.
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
    session.emulator.reset(new Emulator(session.columns, session.rows));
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
// last frames. The tty echoes "^C" at the terminal's cursor: "^Z" for a
// stop, nothing for a kill. Then the back end writes what it writes after a
// signal, from the model as it stands. The terminal must then show the
// model's window whole. The cursor must be at column 0 under the lowest row
// drawn. If that row is below the window, the terminal scrolls up by one
// and the cursor is on its bottom row.
void interrupt(Session& session, bool echo, const char* echoed, Loss loss = {0, 0}) {
    lose_frames(session, loss);
    if (echo) {
        // The echo may wrap at the last column and scroll the terminal
        // itself: before the first frame the cursor is where the earlier
        // output left it. What the echo pushes is the tty's, not ours.
        feed(session, echoed);
        skip_scrollback(session);
    }
    const Screen& screen = session.back_end.screen;
    // The scroll-away, if the terminal has none, or the rows that leave the
    // window.
    Rows pushed = lines_for_scrollback(session);
    send(session, [&](Bytes& out) { terminal_interrupt(session.back_end, out); });
    session.top = top_by_newlines(screen, session.rows);
    Rows expected = expected_rows(screen, session.top, session.columns, session.rows);
    int under = screen.lowest_drawn_row + 1 - session.top;
    under = under < 0 ? 0 : under;
    if (under >= session.rows) {
        std::string top_line = expected.front();
        top_line.erase(top_line.find_last_not_of(' ') + 1);
        pushed.push_back(top_line);
        expected.erase(expected.begin());
        expected.push_back(std::string(static_cast<std::size_t>(session.columns), ' '));
        under = session.rows - 1;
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
    check_earlier_kept(session);
}

// Lines of some earlier program, the last one maybe left without a newline.
// Returns the lines one after the other, without their newlines.
std::string write_lines(Session& session, int lines, int length, bool newline_at_end) {
    std::string text;
    std::string written;
    for (int line = 0; line < lines; ++line) {
        std::string one(static_cast<std::size_t>(length), static_cast<char>('a' + line % 26));
        text += one;
        written += one;
        if (line + 1 < lines || newline_at_end) {
            text += '\n';
        }
    }
    feed(session, text);
    return written;
}

void new_emulator(Session& session, int columns, int rows) {
    session.emulator.reset(new Emulator(columns, rows));
    session.columns = columns;
    session.rows = rows;
    session.scrollback_seen = 0;
    session.fed.clear();
    session.frame_starts.clear();
    session.earlier.clear();
}

}  // namespace

int fuzz_terminal(Input& input, int columns, int rows, bool line_feed_returns) {
    static Session session;  // large: a back end
    session.line_feed_returns = line_feed_returns;
    start_terminal_back_end(session.back_end, columns, rows);
    new_emulator(session, columns, rows);
    session.top = 0;
    // One decision at a time: the order in which a call's arguments are
    // worked out differs between compilers.
    int lines = input.number(0, 50);
    int length = input.number(0, 130);
    session.earlier = write_lines(session, lines, length, input.byte() % 2 == 0);
    skip_scrollback(session);

    Steps steps;
    steps.text = [](const std::string& text) {
        write_text(session.back_end.screen, text.data(), text.size());
    };
    steps.move = [](Position at) { move_cursor(session.back_end.screen, at.x, at.y); };
    steps.frame = [] { frame(session); };
    steps.resize = [](Input& input) {
        // The terminal reflows or drops what it held; a new emulator with
        // lines of its own stands for that, since libvterm's own resize goes
        // wrong on some sizes.
        int new_columns = input.number(1, 120);
        int new_rows = input.number(1, 40);
        int grown = new_rows - session.rows;
        new_emulator(session, new_columns, new_rows);
        write_lines(session, new_rows, new_columns, false);
        skip_scrollback(session);
        restart(session, true, grown);
    };
    steps.stop = [](Input& input) {
        if (session.back_end.scrolled_away) {  // a frame has gone out
            interrupt(session, input.byte() % 2 == 0, "^Z");
            // The shell's lines, and the command line that continues us.
            int shell_lines = input.number(0, 3);
            write_lines(session, shell_lines, input.number(0, 30), true);
            skip_scrollback(session);
        }
        restart(session, false);
    };
    steps.resume = [] { restart(session, false); };
    steps.interrupt = [](Input& input) {
        // Bit 0 of how: no echo (a kill). Bits 6 and 7: how many frames the
        // terminal lost. Bit 5: the signal came while the last one was being
        // written, which loses the rest of it. Bit 1, before any frame: the
        // signal came first, and the program wrote nothing of the first
        // frame, its scroll-away included. Otherwise the first frame goes
        // out before the signal.
        int how = input.byte();
        if (!session.back_end.scrolled_away && how / 2 % 2 == 1) {
            Output withheld;
            terminal_scroll_away(session.back_end, withheld.bytes);
            session.back_end.scrolled_away = false;
        } else if (!session.back_end.scrolled_away) {
            frame(session);
        }
        int lost = std::max(how / 64, how / 32 % 2);
        Loss loss = {lost, lost > 0 ? input.byte() : 0};
        interrupt(session, how % 2 == 0, "^C", loss);
    };
    // Allowed at any time: the next present sends every cell.
    steps.forget = [] { forget_terminal_view(session.back_end); };
    take_steps(input, steps);
    return 0;
}

}  // namespace fuzz
