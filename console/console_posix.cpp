// Console back end for POSIX terminals (Linux, macOS): the system calls,
// the signal handlers and the sleeps. What each step sends is chosen in
// terminal_back_end.cpp, free of them; docs/architecture.md tells the flow
// of a pause and of an interrupt.
//
// Signals, on a terminal. Each sets a flag; a pause acts on it.
//
//   signal     flag           taken by                     acted on by
//   SIGCONT    continued      sigtimedwait in the sleep,   repaint_after_signals:
//                             or on_continue while         the view starts
//                             pselect unblocks it          again, one repaint
//   SIGWINCH   resized        the same, or on_resize       the same, erased
//   SIGINT     ending_signal  on_ending_signal, at any     act_on_ending_signal:
//   SIGQUIT                   moment                       the whole picture,
//   SIGTERM                                                then the signal's
//   SIGTSTP                                                own action
//
// The two builds differ only in how SIGCONT and SIGWINCH are taken. With
// sigtimedwait (Linux) they stay blocked all the time, and the sleep takes
// them. With pselect (macOS, and -DHAVE_SIGTIMEDWAIT=0) they are unblocked
// only while a pause sleeps, and their handlers run then. Either way a
// repaint never comes in the middle of a frame.
// The flags are looked at in sleep_until, before each sleep and after it,
// and at exit. write_all and scroll_away_first give up at ending_signal.
//
// A write blocked on a terminal that reads nothing gives up at the signal.
// What follows the signal gives up after EXIT_WRITE_PATIENCE_MS, so that
// the program still dies. A signal ignored when the program started stays
// ignored.
//
// When standard output is not a terminal, the text alone goes out, in
// program order, with no escape sequence. It goes in one write() a pause,
// or more when a pause's text outgrows the buffer.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/terminal_back_end.h"
#include "console/text_format.h"
#include "console/window.h"

namespace {

constexpr int OUTPUT_FD = STDOUT_FILENO;

// A terminal that cannot tell its size is taken to hold the drawing, and a
// row under it for the cursor, so that no newline of the program scrolls it.
constexpr int DEFAULT_COLUMNS = CLASSIC_COLUMNS;
constexpr int DEFAULT_ROWS = CLASSIC_ROWS + 1;

// ---- State ------------------------------------------------------------------

// The terminal, when standard output is one.
struct {
    bool initialised;
    bool is_terminal;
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

// Set by the handlers, or by the pause that takes the signals, and acted on
// by the pause.
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t ending_signal = 0;  // SIGINT, SIGQUIT, SIGTERM or SIGTSTP
sigset_t repaint_signals;                 // SIGCONT and SIGWINCH
sigset_t mask_while_sleeping;

long long monotonic_nanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}
using Clock = NanosecondClock<monotonic_nanoseconds>;

// The schedule the pauses keep to.
PauseSchedule<Clock::time_point> schedule;

// ---- Output -----------------------------------------------------------------

// Writes all of data, retrying after signals and short writes. A failed write
// (closed output, full disk, no reader) drops the bytes: there is nobody to
// tell, and the run goes on. So does a signal that ends or stops the run:
// what follows it is written anew.
void write_all(const char* data, std::size_t length) {
    while (length > 0 && ending_signal == 0) {
        ssize_t written = write(OUTPUT_FD, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void flush_output(Bytes& pending) {
    write_all(pending.data, pending.length);
    pending.length = 0;
}

// How long what follows a signal waits for a terminal to take any of it.
constexpr int EXIT_WRITE_PATIENCE_MS = 250;
// A tty reports room for output once it holds less than this (WAKEUP_CHARS
// on Linux), so a write of this much never blocks for long.
constexpr std::size_t EXIT_WRITE_PIECE = 256;

// Writes what follows a signal, a piece at a time, each once the terminal
// has room for it; gives up when it has none for EXIT_WRITE_PATIENCE_MS.
void flush_patiently(Bytes& pending) {
    const char* data = pending.data;
    std::size_t length = pending.length;
    pending.length = 0;
    while (length > 0) {
        pollfd output_ready = {OUTPUT_FD, POLLOUT, 0};
        int ready = poll(&output_ready, 1, EXIT_WRITE_PATIENCE_MS);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (output_ready.revents & POLLOUT) == 0) {
            return;  // the terminal takes nothing: too late to do more
        }
        ssize_t written = write(OUTPUT_FD, data, std::min(length, EXIT_WRITE_PIECE));
        if (written < 0 && errno != EINTR) {
            return;
        }
        if (written > 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
        }
    }
}

// ---- The terminal -----------------------------------------------------------

struct TerminalSize {
    int columns;
    int rows;
    // With ONLCR the line discipline turns "\n" into CR LF: a one-byte way to
    // the start of the next row.
    bool line_feed_returns;
};

TerminalSize read_terminal_size() {
    TerminalSize size = {DEFAULT_COLUMNS, DEFAULT_ROWS, false};
    winsize window;
    if (ioctl(OUTPUT_FD, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    termios modes;
    size.line_feed_returns =
        tcgetattr(OUTPUT_FD, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
    return size;
}

// The scroll-away goes out alone before the first frame, and the terminal
// must have read it before that frame is written. Ctrl-C makes the tty throw
// away what the terminal has not yet read. Had the scroll-away gone with it,
// the repaint after the signal would paint over the earlier lines.
//
// tcdrain waits until the terminal has read the bytes. It gives up with
// EINTR at a signal that ends or stops the run, as a blocked write does.
// Then the terminal may not have them, and the interrupt sends them again.
void scroll_away_first() {
    if (terminal.back_end.scrolled_away) {
        return;
    }
    terminal_scroll_away(terminal.back_end, output);
    flush_output(output);
    tcdrain(OUTPUT_FD);
    if (ending_signal != 0) {
        terminal_scroll_away_lost(terminal.back_end);
    }
}

// Sends what changed since the last frame. After a signal that ends or stops
// the run, nothing: the interrupt sends the whole picture.
void present_frame() {
    scroll_away_first();
    if (ending_signal != 0) {
        return;
    }
    terminal_present(terminal.back_end, output);
    flush_output(output);
}

void repaint_after_signals() {
    if (!continued && !resized) {
        return;
    }
    TerminalSize size = read_terminal_size();
    terminal_repaint(terminal.back_end, size.columns, size.rows, size.line_feed_returns, resized,
                     output);
    resized = 0;
    continued = 0;
    flush_output(output);
}

// ---- Signals ----------------------------------------------------------------
// Handlers only set a flag: async-signal-safe, and errno is left alone.

// Acts on a signal that ends or stops the run. It runs between two of the
// program's calls, so the model is whole. It sends the whole picture again
// and puts the cursor under the drawing. Then the signal's own action comes,
// with the signal unblocked: the program dies, or stops until SIGCONT.
// After a stop the run goes on. The SIGCONT that resumed it is still
// pending, since it is blocked. The next sleep takes it and repaints, once.
void act_on_ending_signal() {
    int signal_number = ending_signal;
    if (signal_number == 0) {
        return;
    }
    ending_signal = 0;  // one that comes from here on is acted on next
    terminal_interrupt(terminal.back_end, exit_output);
    flush_patiently(exit_output);
    struct sigaction ours;
    sigaction(signal_number, nullptr, &ours);
    signal(signal_number, SIG_DFL);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal_number);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    raise(signal_number);  // dies here, or stops until SIGCONT
    sigaction(signal_number, &ours, nullptr);
}

void present_at_exit() {
    if (terminal.is_terminal) {
        act_on_ending_signal();
        present_frame();
    }
    flush_output(output);
}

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
// it returns, so that a write blocked on the terminal gives up.
void install_handler(int signal_number, void (*handler)(int), bool restart) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = restart ? SA_RESTART : 0;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Unless the signal was ignored when we started (a background job of a
// shell without job control, say, or nohup).
void install_unless_ignored(int signal_number) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        install_handler(signal_number, on_ending_signal, false);
    }
}

void install_handlers() {
    sigemptyset(&repaint_signals);
    sigaddset(&repaint_signals, SIGCONT);
    sigaddset(&repaint_signals, SIGWINCH);
    sigprocmask(SIG_BLOCK, &repaint_signals, &mask_while_sleeping);
    sigdelset(&mask_while_sleeping, SIGCONT);
    sigdelset(&mask_while_sleeping, SIGWINCH);
    install_handler(SIGCONT, on_continue, true);
    install_handler(SIGWINCH, on_resize, true);
    install_unless_ignored(SIGINT);
    install_unless_ignored(SIGQUIT);
    install_unless_ignored(SIGTERM);
    install_unless_ignored(SIGTSTP);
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
    start_terminal_back_end(terminal.back_end, size.columns, size.rows, size.line_feed_returns);
    install_handlers();
}

// ---- Pauses -----------------------------------------------------------------

// Sleeps for rest, or until SIGCONT or SIGWINCH comes. They are blocked but
// while sleeping, so none can come between the look at the flags and the
// sleep and go unnoticed until the pause is over.
void sleep_or_wake(const timespec& rest) {
#ifdef HAVE_SIGTIMEDWAIT
    // Taken here, still blocked, in one system call lighter than pselect.
    // Both may be pending: after a stop during which the terminal was
    // resized. Both are taken now, so that one repaint, erased, follows.
    const timespec no_wait = {0, 0};
    siginfo_t taken;
    int signal_number = sigtimedwait(&repaint_signals, &taken, &rest);
    while (signal_number > 0) {
        if (signal_number == SIGCONT) {
            continued = 1;
        } else if (signal_number == SIGWINCH) {
            resized = 1;
        }
        signal_number = sigtimedwait(&repaint_signals, &taken, &no_wait);
    }
#else
    // The handlers of both run while pselect lets them, before it returns.
    pselect(0, nullptr, nullptr, nullptr, &rest,
            terminal.is_terminal ? &mask_while_sleeping : nullptr);
#endif
}

// Sleeps until end. SIGCONT or SIGWINCH wakes the sleep early: the repaint
// goes out at once, then the sleep goes on to the pause's end. A stop ends
// the same way: the run goes on with the rest of the pause.
void sleep_until(Clock::time_point end) {
    for (;;) {
        if (terminal.is_terminal) {
            act_on_ending_signal();
            repaint_after_signals();
        }
        Clock::duration rest = end - Clock::now();
        if (rest <= Clock::duration::zero()) {
            return;
        }
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(rest);
        timespec timeout;
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(rest - seconds).count());
        sleep_or_wake(timeout);
    }
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    initialise_terminal();
    if (terminal.is_terminal) {
        terminal_set_cursor(terminal.back_end, x, y);
    }
}

void print_text(const char* format, ...) {
    initialise_terminal();
    char text[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(text, sizeof text, format, arguments);
    va_end(arguments);
    if (terminal.is_terminal) {
        terminal_print(terminal.back_end, text, length);
    } else {
        put(output, text, length);
    }
}

void pause_ms(std::int32_t milliseconds) {
    initialise_terminal();
    if (terminal.is_terminal) {
        present_frame();
    } else {
        flush_output(output);
    }
    sleep_until(next_pause_end(schedule, Clock::now(), std::chrono::milliseconds(milliseconds)));
}
