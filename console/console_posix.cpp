// Console back end for POSIX terminals (Linux, macOS).
//
// Escape sequences sent, and only when standard output is a terminal:
//   ESC [ row ; col H   CUP, cursor position (1-based row and column)
// Nothing else: the screen is never cleared, no colour or mode is changed.
//
// Output is collected in a fixed buffer and leaves in one write() just before
// each pause, so every frame of the animation reaches the terminal whole and
// the program makes one system call per frame rather than one per piece of
// text. Text is UTF-8; terminals show each Hangul syllable two columns wide.
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"

namespace {

constexpr int OUTPUT_FD = STDOUT_FILENO;

// Where an interrupted run leaves the cursor: column 0 of row 24, under the
// verdict line, so the shell prompt does not land inside the maze.
constexpr char INTERRUPT_SEQUENCE[] = "\x1b[25;1H";

bool initialised = false;
bool output_is_terminal = false;

char pending[16384];
std::size_t pending_length = 0;

bool schedule_started = false;
timespec schedule_end;  // when the current pause ends, on the monotonic clock

// Writes all of data, retrying after signals and short writes. A failed write
// (closed output, full disk, no reader) drops the text: there is nobody to
// tell, and the run goes on.
void write_all(const char* data, std::size_t length) {
    while (length > 0) {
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

void flush_pending() {
    write_all(pending, pending_length);
    pending_length = 0;
}

// Ctrl-C: put the cursor under the drawing, then die of SIGINT as usual so the
// parent sees how the program ended. Only async-signal-safe calls here.
void on_interrupt(int signal_number) {
    ssize_t ignored = write(OUTPUT_FD, INTERRUPT_SEQUENCE, sizeof INTERRUPT_SEQUENCE - 1);
    (void)ignored;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void initialise() {
    if (initialised) {
        return;
    }
    initialised = true;
    output_is_terminal = isatty(OUTPUT_FD) == 1;
    // A SIGINT that was ignored when we started (a background job of a shell
    // without job control, say) stays ignored.
    struct sigaction previous;
    if (output_is_terminal && sigaction(SIGINT, nullptr, &previous) == 0 &&
        previous.sa_handler != SIG_IGN) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
    }
    std::atexit(flush_pending);
}

// Formats into the free end of the buffer; makes room and tries once more
// when it does not fit. Text longer than the whole buffer is cut short.
void append_formatted(const char* format, std::va_list arguments) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::size_t room = sizeof pending - pending_length;
        std::va_list copy;
        va_copy(copy, arguments);
        int length = std::vsnprintf(pending + pending_length, room, format, copy);
        va_end(copy);
        if (length < 0) {
            return;
        }
        if (static_cast<std::size_t>(length) < room) {
            pending_length += static_cast<std::size_t>(length);
            return;
        }
        if (pending_length == 0) {
            pending_length = room - 1;
            return;
        }
        flush_pending();
    }
}

void append_bytes(const char* data, std::size_t length) {
    if (length > sizeof pending - pending_length) {
        flush_pending();
    }
    if (length > sizeof pending) {
        write_all(data, length);
        return;
    }
    std::memcpy(pending + pending_length, data, length);
    pending_length += length;
}

// CUP for a 0-based position, formatted by hand: it is sent for every piece
// of text, and printf is far more than it needs.
void append_cursor_position(std::int32_t x, std::int32_t y) {
    char sequence[32];
    char* end = sequence + sizeof sequence;
    char* start = end;
    *--start = 'H';
    std::uint32_t numbers[2] = {static_cast<std::uint32_t>(x) + 1,
                                static_cast<std::uint32_t>(y) + 1};
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            *--start = ';';
        }
        std::uint32_t number = numbers[i];
        do {
            *--start = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
    }
    *--start = '[';
    *--start = '\x1b';
    append_bytes(start, static_cast<std::size_t>(end - start));
}

timespec monotonic_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec add_ms(timespec time, std::int32_t milliseconds) {
    time.tv_sec += milliseconds / 1000;
    time.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (time.tv_nsec >= 1000000000L) {
        time.tv_sec += 1;
        time.tv_nsec -= 1000000000L;
    }
    return time;
}

bool is_before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until the monotonic clock reaches end. A signal that wakes the
// sleep early only sends it back to sleep for the rest.
void sleep_until(const timespec& end) {
    for (;;) {
        timespec now = monotonic_now();
        if (!is_before(now, end)) {
            return;
        }
        timespec rest;
        rest.tv_sec = end.tv_sec - now.tv_sec;
        rest.tv_nsec = end.tv_nsec - now.tv_nsec;
        if (rest.tv_nsec < 0) {
            rest.tv_sec -= 1;
            rest.tv_nsec += 1000000000L;
        }
        nanosleep(&rest, nullptr);
    }
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    initialise();
    if (output_is_terminal) {
        append_cursor_position(x, y);
    }
}

void print_text(const char* format, ...) {
    initialise();
    if (std::strchr(format, '%') == nullptr) {
        append_bytes(format, std::strlen(format));
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    append_formatted(format, arguments);
    va_end(arguments);
}

// Each pause ends exactly one pause length after the previous one ended, so
// the time spent drawing between pauses is absorbed instead of adding up.
// A run held up for longer than a pause (stopped with Ctrl-Z, say) starts a
// new schedule from now rather than racing to catch up.
void pause_ms(std::int32_t milliseconds) {
    initialise();
    flush_pending();
    timespec now = monotonic_now();
    if (!schedule_started || is_before(add_ms(schedule_end, milliseconds), now)) {
        schedule_end = now;
        schedule_started = true;
    }
    schedule_end = add_ms(schedule_end, milliseconds);
    sleep_until(schedule_end);
}
