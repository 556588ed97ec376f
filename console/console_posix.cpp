// Console back end for POSIX terminals (Linux, macOS): the system calls,
// the signal handlers and the sleep. What each step sends is chosen in
// terminal.cpp, free of them.
//
// Signals, on a terminal. Each handler sets a flag. The program acts on it
// between its calls, never inside a frame. What each flag brings:
//   SIGCONT, SIGWINCH           a repaint (update_terminal)
//   SIGINT, SIGQUIT, SIGTERM,   the whole picture, then the signal's own
//   SIGTSTP                     action (act_on_ending_signal)
// A wait blocks them all from its look at the flags to its pselect. That
// unblocks them at once, so one that comes in between still ends the wait.
// The ending signals also cut short a write blocked on a terminal that
// reads nothing. A signal ignored when the program started stays ignored.
//
// In the background (another process group owns the terminal) nothing is
// drawn. When standard output is not a terminal, the text alone goes out,
// in program order, one write() a pause.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/terminal.h"

namespace {

constexpr int OUTPUT_FD = STDOUT_FILENO;

// ---- State ------------------------------------------------------------------

// The terminal, when standard output is one.
struct {
    bool initialised;
    bool is_terminal;
    // Another process group owns the terminal: we run with `bg`.
    bool in_background;
    TerminalBackEnd back_end;
} terminal;

// Bytes on their way out; flushed at each pause and when full.
void flush_output(Bytes& output);
char output_data[16384];
Bytes output = {output_data, sizeof output_data, 0, flush_output};

// What follows a signal that ends or stops the run; flushed patiently.
void flush_patiently(Bytes& pending);
char exit_data[4096];
Bytes exit_output = {exit_data, sizeof exit_data, 0, flush_patiently};

// Set by the handlers, and acted on between the program's calls.
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t ending_signal = 0;  // one of these:
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
sigset_t handled_signals;  // those, SIGCONT and SIGWINCH

// Clears a flag that a handler set, and says whether it was set. A signal
// that comes after the look stays set, for the next.
bool take(volatile sig_atomic_t& flag) {
    if (flag == 0) {
        return false;
    }
    flag = 0;
    return true;
}

constexpr long long NANOSECONDS_PER_SECOND = 1000000000;

long long monotonic_nanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NANOSECONDS_PER_SECOND + now.tv_nsec;
}

// The schedule the pauses keep to.
PauseSchedule schedule;

// ---- Output -----------------------------------------------------------------

// How long what follows a signal waits for a terminal to take any of it.
constexpr int EXIT_WRITE_PATIENCE_MS = 250;
// A tty reports room for output once it holds less than this (WAKEUP_CHARS
// on Linux), so a write of this much never blocks for long.
constexpr std::size_t EXIT_WRITE_PIECE = 256;

// Writes all of the bytes, retrying after signals and short writes. A failed
// write (closed output, full disk, no reader) drops them: there is nobody
// to tell, and the run goes on.
//   - A frame gives up at a signal that ends or stops the run: what follows
//     the signal is written anew.
//   - What follows the signal goes patiently: a piece at a time, each once
//     the terminal has room for it. It gives up when the terminal has had
//     no room for EXIT_WRITE_PATIENCE_MS, held with Ctrl-S, say.
void write_out(Bytes& pending, bool patiently) {
    const char* data = pending.data;
    std::size_t length = pending.length;
    pending.length = 0;
    while (length > 0 && (patiently || ending_signal == 0)) {
        if (patiently) {
            pollfd room = {OUTPUT_FD, POLLOUT, 0};
            int ready = poll(&room, 1, EXIT_WRITE_PATIENCE_MS);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0 || (room.revents & POLLOUT) == 0) {
                return;  // the terminal takes nothing: too late to do more
            }
        }
        ssize_t written =
            write(OUTPUT_FD, data, patiently ? std::min(length, EXIT_WRITE_PIECE) : length);
        if (written < 0 && errno != EINTR) {
            return;
        }
        if (written > 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
        }
    }
}

void flush_output(Bytes& pending) {
    write_out(pending, false);
}

void flush_patiently(Bytes& pending) {
    write_out(pending, true);
}

// ---- The terminal -----------------------------------------------------------

struct TerminalSize {
    int columns;
    int rows;
};

// A terminal that cannot tell its size is taken to hold the drawing, and a
// row under it for the cursor, so that no newline of the program scrolls it.
TerminalSize read_terminal_size() {
    TerminalSize size = {CLASSIC_COLUMNS, CLASSIC_ROWS + 1};
    winsize window;
    if (ioctl(OUTPUT_FD, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

// Waits up to `rest` for a signal, unless one came already. The signals
// are blocked from the look at the flags to pselect, which unblocks them
// all at once: one that comes in between still ends the wait.
void wait_for_signal(const timespec& rest) {
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &handled_signals, &outside);
    if (ending_signal == 0 && continued == 0 && resized == 0) {
        pselect(0, nullptr, nullptr, nullptr, &rest, &outside);
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
}

// Whether the terminal is ours to draw on. It is not while the shell has
// put another process group in its foreground (we run with `bg`). A
// terminal that cannot say, since it is not our controlling one, is ours.
bool owns_terminal() {
    pid_t foreground = tcgetpgrp(OUTPUT_FD);
    return foreground < 0 || foreground == getpgrp();
}

// Waits until the terminal has read all our output, or a signal ends or
// stops the run. tcdrain could wait for ever: a signal that came just
// before it would not cut it short while the output is held with Ctrl-S.
// So this looks at the queue and the flag every millisecond instead.
void drain_output() {
    const timespec tick = {0, 1000000};
    int queued = 0;
    while (ending_signal == 0 && ioctl(OUTPUT_FD, TIOCOUTQ, &queued) == 0 && queued > 0) {
        nanosleep(&tick, nullptr);
    }
}

// Before the first frame, in the foreground: the scroll-away goes out
// alone, and the terminal must have read it before anything else is
// written. Ctrl-C makes the tty throw away what the terminal has not yet
// read. Had the scroll-away gone with it, the repaint after the signal
// would paint over the earlier lines. A signal that cuts the write or the
// drain short leaves it owed, and the interrupt sends it.
void scroll_away_first() {
    terminal_scroll_away(terminal.back_end, output);
    flush_output(output);
    drain_output();
    if (ending_signal != 0) {
        terminal.back_end.scrolled_away = false;
    }
}

// Brings the terminal up to date: a repaint after SIGCONT or SIGWINCH, or
// what changed since the last frame. After a signal that ends or stops the
// run, nothing: the interrupt sends the whole picture. A job leaves the
// foreground only by a stop. So whose the terminal is is looked at after a
// continue, and at every frame in the background: `fg` may send no SIGCONT
// to a job that runs. Back in the foreground, it repaints.
void update_terminal() {
    if (ending_signal != 0) {
        return;
    }
    bool was_continued = take(continued);
    bool was_resized = take(resized);
    if (was_continued || terminal.in_background) {
        was_continued = true;
        terminal.in_background = !owns_terminal();
    }
    if (terminal.in_background) {
        return;
    }
    if (was_continued || was_resized) {
        TerminalSize size = read_terminal_size();
        terminal_repaint(terminal.back_end, size.columns, size.rows, was_continued, output);
    } else {
        terminal_present(terminal.back_end, output);
    }
    flush_output(output);
}

// ---- Signals ----------------------------------------------------------------
// Handlers only set a flag: async-signal-safe, and errno is left alone.

void on_ending_signal(int signal_number) {
    ending_signal = signal_number;
}

void on_continue(int) {
    continued = 1;
}

void on_resize(int) {
    resized = 1;
}

// With restart, a system call that the signal interrupts goes on; without,
// it returns, so that a write blocked on the terminal gives up. An ending
// signal that was ignored when we started (nohup, a background job of a
// shell without job control) is left so.
void install_handler(int signal_number, void (*handler)(int), bool restart) {
    struct sigaction action;
    sigaction(signal_number, nullptr, &action);
    if (!restart && action.sa_handler == SIG_IGN) {
        return;
    }
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = restart ? SA_RESTART : 0;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Acts on a signal that ends or stops the run. It runs between two of the
// program's calls, so the model is whole. It sends the whole picture again
// and puts the cursor under the drawing, unless we run in the background.
// Then the signal's own action comes: the program dies, or stops until
// SIGCONT. After a stop the run goes on, and the next update_terminal
// repaints, once.
void act_on_ending_signal() {
    int signal_number = ending_signal;
    if (signal_number == 0) {
        return;
    }
    ending_signal = 0;  // one that comes from here on is acted on next
    if (owns_terminal()) {
        terminal_interrupt(terminal.back_end, exit_output);
        flush_patiently(exit_output);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // dies here, or stops until SIGCONT
    install_handler(signal_number, on_ending_signal, false);
}

// The last frame. A stop in the final pause whose `fg` came after its end
// left its flag set: the whole picture goes out before the program ends.
void present_at_exit() {
    if (terminal.is_terminal) {
        act_on_ending_signal();
        update_terminal();
    }
    flush_output(output);
}

void install_handlers() {
    sigemptyset(&handled_signals);
    sigaddset(&handled_signals, SIGCONT);
    sigaddset(&handled_signals, SIGWINCH);
    install_handler(SIGCONT, on_continue, true);
    install_handler(SIGWINCH, on_resize, true);
    for (int signal_number : ENDING_SIGNALS) {
        sigaddset(&handled_signals, signal_number);
        install_handler(signal_number, on_ending_signal, false);
    }
}

void initialise_terminal() {
    if (terminal.initialised) {
        return;
    }
    terminal.initialised = true;
    terminal.is_terminal = isatty(OUTPUT_FD) == 1;
    std::atexit(present_at_exit);
    if (!terminal.is_terminal) {
        return;
    }
    TerminalSize size = read_terminal_size();
    start_terminal_back_end(terminal.back_end, size.columns, size.rows);
    install_handlers();
    terminal.in_background = !owns_terminal();
    if (!terminal.in_background) {
        scroll_away_first();
    }
}

// ---- Pauses -----------------------------------------------------------------

// Sleeps until end. A signal wakes the sleep early: a repaint goes out at
// once, then the sleep goes on to the pause's end. A stop ends the same
// way: the run goes on with the rest of the pause.
void sleep_until(long long end) {
    for (;;) {
        act_on_ending_signal();
        if (continued != 0 || resized != 0) {
            update_terminal();
        }
        long long rest = end - monotonic_nanoseconds();
        if (rest <= 0) {
            return;
        }
        timespec timeout;
        timeout.tv_sec = static_cast<time_t>(rest / NANOSECONDS_PER_SECOND);
        timeout.tv_nsec = static_cast<long>(rest % NANOSECONDS_PER_SECOND);
        if (terminal.is_terminal) {
            wait_for_signal(timeout);
        } else {
            nanosleep(&timeout, nullptr);
        }
    }
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    initialise_terminal();
    if (terminal.is_terminal) {
        move_cursor(terminal.back_end.screen, x, y);
    }
}

void print_text(const char* format, ...) {
    initialise_terminal();
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, format, arguments);
    va_end(arguments);
    if (terminal.is_terminal) {
        write_text(terminal.back_end.screen, text, length);
    } else {
        put(output, text, length);
    }
}

void pause_ms(std::int32_t milliseconds) {
    initialise_terminal();
    if (terminal.is_terminal) {
        update_terminal();
    } else {
        flush_output(output);
    }
    long long length = milliseconds * 1000000LL;
    sleep_until(next_pause_end(schedule, monotonic_nanoseconds(), length));
}
