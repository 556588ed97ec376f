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
//
// Whole lines written from column 0 (the statistics panel, the verdict) are
// remembered row by row, and a line that is written again goes out only from
// its first changed character: the terminal shows the same, for a fraction of
// the bytes. A stop and continue, or a resize, may have disturbed the screen;
// the next lines then go out whole again.
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// The program's cursor, as set_cursor and remembered lines leave it. When the
// terminal's cursor may be elsewhere, a CUP is owed before the next text.
constexpr std::int32_t UNKNOWN = -1;
std::int32_t cursor_x = UNKNOWN;
std::int32_t cursor_y = UNKNOWN;
bool cursor_owed = false;

// What the terminal shows from column 0 of each row, as far as we know.
constexpr int REMEMBERED_ROWS = 64;
constexpr std::size_t LINE_CAPACITY = 256;
char remembered_lines[REMEMBERED_ROWS][LINE_CAPACITY];
std::size_t remembered_lengths[REMEMBERED_ROWS];

volatile sig_atomic_t screen_disturbed = 0;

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

void on_screen_disturbed(int) {
    screen_disturbed = 1;
}

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void initialise() {
    if (initialised) {
        return;
    }
    initialised = true;
    output_is_terminal = isatty(OUTPUT_FD) == 1;
    std::atexit(flush_pending);
    if (!output_is_terminal) {
        return;
    }
    // A SIGINT that was ignored when we started (a background job of a shell
    // without job control, say) stays ignored.
    struct sigaction previous;
    if (sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        install_handler(SIGINT, on_interrupt);
    }
    install_handler(SIGCONT, on_screen_disturbed);
    install_handler(SIGWINCH, on_screen_disturbed);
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

// Writes number in decimal just before start; returns where it begins.
char* prepend_decimal(char* start, std::uint32_t number) {
    do {
        *--start = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return start;
}

// CUP for a 0-based position, formatted by hand: it is sent for every piece
// of text, and printf is far more than it needs.
void append_cursor_position(std::int32_t x, std::int32_t y) {
    char sequence[32];
    char* end = sequence + sizeof sequence;
    char* start = end;
    *--start = 'H';
    start = prepend_decimal(start, static_cast<std::uint32_t>(x) + 1);
    *--start = ';';
    start = prepend_decimal(start, static_cast<std::uint32_t>(y) + 1);
    *--start = '[';
    *--start = '\x1b';
    append_bytes(start, static_cast<std::size_t>(end - start));
}

void pay_owed_cursor() {
    if (cursor_owed) {
        append_cursor_position(cursor_x, cursor_y);
        cursor_owed = false;
    }
}

void forget_lines() {
    std::memset(remembered_lengths, 0, sizeof remembered_lengths);
}

// Display columns of UTF-8 text: two for East Asian wide characters.
int display_width(const char* text, std::size_t length) {
    int width = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        bool wide = false;
        if ((byte & 0xF0) == 0xE0 && i + 2 < length) {
            unsigned code_point = (byte & 0x0Fu) << 12 |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            wide = (code_point >= 0x1100 && code_point <= 0x115F) ||
                   (code_point >= 0x2E80 && code_point <= 0xA4CF) ||
                   (code_point >= 0xAC00 && code_point <= 0xD7A3) ||
                   (code_point >= 0xF900 && code_point <= 0xFAFF) ||
                   (code_point >= 0xFF00 && code_point <= 0xFF60);
        }
        width += wide ? 2 : 1;
    }
    return width;
}

// A whole line from column 0 of a row we remember: sends only what changed.
// Returns false when the text is not such a line.
bool write_remembered_line(const char* text, std::size_t length) {
    if (cursor_x != 0 || cursor_y < 0 || cursor_y >= REMEMBERED_ROWS || length == 0 ||
        text[length - 1] != '\n' || length - 1 > LINE_CAPACITY ||
        std::memchr(text, '\n', length - 1) != nullptr) {
        return false;
    }
    std::size_t line_length = length - 1;
    char* remembered = remembered_lines[cursor_y];
    std::size_t same = 0;
    std::size_t limit = std::min(line_length, remembered_lengths[cursor_y]);
    while (same < limit && remembered[same] == text[same]) {
        ++same;
    }
    while (same > 0 && (static_cast<unsigned char>(text[same]) & 0xC0) == 0x80) {
        --same;  // back to the start of a character
    }
    if (same < line_length) {
        append_cursor_position(display_width(text, same), cursor_y);
        append_bytes(text + same, line_length - same);
    }
    std::memcpy(remembered, text, line_length);
    remembered_lengths[cursor_y] = line_length;
    cursor_x = 0;
    cursor_y += 1;
    cursor_owed = true;
    return true;
}

// Any other text: it goes out as it is, and the rows it may touch are no
// longer known.
void write_text(const char* text, std::size_t length) {
    pay_owed_cursor();
    append_bytes(text, length);
    if (std::memchr(text, '\n', length) != nullptr || cursor_y < 0 || cursor_y >= REMEMBERED_ROWS) {
        forget_lines();
    } else {
        remembered_lengths[cursor_y] = 0;
    }
    cursor_x = UNKNOWN;
    cursor_y = UNKNOWN;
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
    cursor_x = x;
    cursor_y = y;
    cursor_owed = output_is_terminal;
}

// The program's texts are a line at most; longer text is cut short.
void print_text(const char* format, ...) {
    initialise();
    char formatted[1024];
    const char* text = format;
    std::size_t length;
    if (std::strchr(format, '%') == nullptr) {
        length = std::strlen(format);
    } else {
        std::va_list arguments;
        va_start(arguments, format);
        int result = std::vsnprintf(formatted, sizeof formatted, format, arguments);
        va_end(arguments);
        if (result < 0) {
            return;
        }
        text = formatted;
        length = std::min(static_cast<std::size_t>(result), sizeof formatted - 1);
    }
    if (!output_is_terminal) {
        append_bytes(text, length);
        return;
    }
    if (screen_disturbed) {
        screen_disturbed = 0;
        forget_lines();
    }
    if (!write_remembered_line(text, length)) {
        write_text(text, length);
    }
}

// Each pause ends exactly one pause length after the previous one ended, so
// the time spent drawing between pauses is absorbed instead of adding up.
// A run held up for longer than a pause (stopped with Ctrl-Z, say) starts a
// new schedule from now rather than racing to catch up.
void pause_ms(std::int32_t milliseconds) {
    initialise();
    pay_owed_cursor();
    flush_pending();
    timespec now = monotonic_now();
    if (!schedule_started || is_before(add_ms(schedule_end, milliseconds), now)) {
        schedule_end = now;
        schedule_started = true;
    }
    schedule_end = add_ms(schedule_end, milliseconds);
    sleep_until(schedule_end);
}
