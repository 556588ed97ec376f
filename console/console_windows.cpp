// Console back end for the Windows console.
//
// The kernel32 calls it makes, and why each is made.
//   GetStdHandle(STD_OUTPUT_HANDLE)   the output handle, fetched anew on every
//                                     call and never kept
//   GetConsoleMode                    once: tells a console from a file or a pipe
//   GetConsoleScreenBufferInfo        the buffer's size, and its cursor, which
//                                     the console moves with the text when it
//                                     resizes: at the start, at a pause when
//                                     the last look is 100 ms old (and so every
//                                     100 ms of a long one), after a refused
//                                     call, before a present scrolls, right
//                                     before the newlines of any scroll, at
//                                     exit, and at Ctrl-C
//   SetConsoleCursorPosition          at every present (the start of a
//                                     pause, after each of its looks, and at
//                                     exit), before newlines that scroll, and
//                                     at Ctrl-C; one that fails tells that the
//                                     buffer's size has changed
//   MultiByteToWideChar               the program's UTF-8 text to UTF-16
//   WideCharToMultiByte(949)          UTF-16 to the CP949 bytes, for a file
//   WriteConsoleOutputCharacterW      the program's text on a console, in
//                                     UTF-16 whatever its code page: cells
//                                     written in place, which neither moves
//                                     the cursor nor wraps nor scrolls; one
//                                     that fails tells the same as a move
//   FillConsoleOutputCharacterW       the same, for blanks outside the model
//   WriteConsoleW                     a newline at the bottom row, where the
//                                     window rule scrolls the buffer
//   WriteFile                         the CP949 bytes to a file or a pipe,
//                                     through the handle itself, never the C
//                                     runtime, which would convert them
//   CreateWaitableTimerExW            a high-resolution timer for the pauses
//   SetWaitableTimer, WaitForSingleObject
//                                     a pause; Sleep where there is no such timer
//   QueryPerformanceCounter/Frequency the clock the pause schedule keeps to
//   SetConsoleCtrlHandler             Ctrl-C leaves the cursor under the drawing
//   AcquireSRWLockExclusive, ReleaseSRWLockExclusive
//                                     the Ctrl-C handler runs on a thread of its
//                                     own; the lock keeps its call and the main
//                                     thread's calls into the back end apart, so
//                                     nothing is drawn after it puts the cursor
//   TryAcquireSRWLockExclusive        at exit, which draws nothing if the lock is
//                                     held: Ctrl-C came
//
// What goes out when, and where Ctrl-C leaves the cursor, is decided in
// buffer_back_end.h, free of kernel32. This file makes the calls. It keeps
// the lock that the Ctrl-C handler's thread shares with the main one. The
// console's code page is never changed. A buffer large enough for the
// drawing is never cleared.
#include <windows.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>

#include "console/buffer_back_end.h"
#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/screen.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr UINT KOREAN_CODE_PAGE = 949;

// ---- State ------------------------------------------------------------------

// The console, as found at the start, and what has been drawn on it.
struct {
    bool initialised;
    bool is_console;
    BufferBackEnd back_end;
} console;
SRWLOCK console_lock = SRWLOCK_INIT;

long long performance_counter_nanoseconds();
using Clock = NanosecondClock<performance_counter_nanoseconds>;

// The pauses' clock and timer: the clock that pause_with_looks runs on.
// pause_timing holds the schedule the pauses keep to.
struct Timing {
    using time_point = Clock::time_point;
    using duration = Clock::duration;
    LARGE_INTEGER counter_frequency;
    HANDLE timer;  // null: no high-resolution timer, use Sleep

    time_point now() const { return Clock::now(); }
    void wait_until(time_point end);
} timing;
PauseTiming<Clock::time_point> pause_timing;

long long performance_counter_nanoseconds() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    LONGLONG frequency = timing.counter_frequency.QuadPart;
    return counter.QuadPart / frequency * 1000000000 +
           counter.QuadPart % frequency * 1000000000 / frequency;
}

// ---- Console ----------------------------------------------------------------

// Positions come within the buffer as last seen, which fits a COORD.
COORD coord_of(int x, int y) {
    return {static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

bool put_cursor(int x, int y) {
    return SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), coord_of(x, y)) != 0;
}

// A text of TEXT_CAPACITY bytes of UTF-8 is at most as many UTF-16 units,
// and at most two CP949 bytes for each of those.
using Utf16Text = wchar_t[TEXT_CAPACITY];
using KoreanText = char[2 * TEXT_CAPACITY];

// Returns the length, 0 on failure.
int utf16_of(const char* utf8, int length, Utf16Text& utf16) {
    int utf16_length =
        MultiByteToWideChar(CP_UTF8, 0, utf8, length, utf16, static_cast<int>(TEXT_CAPACITY));
    return utf16_length > 0 ? utf16_length : 0;
}

int korean_bytes_of(const wchar_t* utf16, int length, KoreanText& korean) {
    int korean_length = WideCharToMultiByte(KOREAN_CODE_PAGE, 0, utf16, length, korean,
                                            static_cast<int>(sizeof korean), nullptr, nullptr);
    return korean_length > 0 ? korean_length : 0;
}

bool write_at(int x, int y, const char* text, std::size_t length) {
    Utf16Text utf16;
    int utf16_length = utf16_of(text, static_cast<int>(length), utf16);
    DWORD written = 0;
    // The A form, with CP949 bytes on a console whose code page is 949,
    // shows the same and costs Wine about half the program's CPU time.
    return WriteConsoleOutputCharacterW(GetStdHandle(STD_OUTPUT_HANDLE), utf16,
                                        static_cast<DWORD>(utf16_length), coord_of(x, y),
                                        &written) != 0;
}

bool blank_at(int x, int y, int count) {
    COORD position = coord_of(x, y);
    DWORD written = 0;
    return FillConsoleOutputCharacterW(GetStdHandle(STD_OUTPUT_HANDLE), L' ',
                                       static_cast<DWORD>(count), position, &written) != 0;
}

bool read_size_and_cursor(int* columns, int* rows, Position* cursor) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return false;
    }
    *columns = info.dwSize.X;
    *rows = info.dwSize.Y;
    *cursor = {info.dwCursorPosition.X, info.dwCursorPosition.Y};
    return true;
}

bool scroll_into_history(int rows, int lines) {
    if (!put_cursor(0, rows - 1)) {
        return false;
    }
    for (int i = 0; i < lines; ++i) {
        DWORD written = 0;
        if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), L"\n", 1, &written, nullptr)) {
            return false;
        }
    }
    return true;
}

constexpr BufferConsole BUFFER_CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history,
                                          read_size_and_cursor};

// Makes a call into the back end where the Ctrl-C handler's thread cannot
// come between.
template <typename Call>
void locked(Call call) {
    AcquireSRWLockExclusive(&console_lock);
    call();
    ReleaseSRWLockExclusive(&console_lock);
}

void Timing::wait_until(time_point end) {
    auto rest = std::chrono::duration_cast<std::chrono::microseconds>(end - now());
    if (rest.count() <= 0) {
        return;
    }
    if (timer != nullptr) {
        // Negative due times are relative, in units of 100 ns.
        LARGE_INTEGER due;
        due.QuadPart = -rest.count() * 10;
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>((rest.count() + 999) / 1000));
}

// Runs on a thread of its own. Under the lock it makes one call,
// buffer_interrupt, which makes two console calls. It reads the buffer's
// size, which may have changed since the last look. Then it puts the cursor
// at column 0 of the row under the lowest row drawn. The cursor stays
// there: the main thread draws nothing more.
BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        locked([] { buffer_interrupt(console.back_end, BUFFER_CONSOLE); });
    }
    return FALSE;  // let the default handler end the process
}

// At exit, after main returns: a resize in the final pause's last 100 ms is
// painted. A thread that Ctrl-C's exit killed may have left the lock held,
// so it is only tried: after Ctrl-C nothing is drawn anyway.
void present_at_exit() {
    if (TryAcquireSRWLockExclusive(&console_lock)) {
        buffer_present_at_exit(console.back_end, BUFFER_CONSOLE);
        ReleaseSRWLockExclusive(&console_lock);
    }
}

void initialise_console() {
    if (console.initialised) {
        return;
    }
    console.initialised = true;
    QueryPerformanceFrequency(&timing.counter_frequency);
    start_pause_timing(pause_timing, Clock::now());
    timing.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    DWORD mode;
    console.is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    if (console.is_console) {
        start_buffer_back_end(console.back_end, BUFFER_CONSOLE);
        SetConsoleCtrlHandler(on_console_control, TRUE);
        std::atexit(present_at_exit);
    }
}

void write_bytes(HANDLE output, const char* bytes, int length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(output, bytes, static_cast<DWORD>(length), &written, nullptr) ||
            written == 0) {
            return;  // nowhere to report it; the run goes on
        }
        bytes += written;
        length -= static_cast<int>(written);
    }
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    initialise_console();
    if (console.is_console) {
        locked([&] { buffer_set_cursor(console.back_end, x, y); });
    }
}

void print_text(const char* format, ...) {
    initialise_console();
    char utf8[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    int utf8_length = static_cast<int>(format_text(utf8, format, arguments));
    va_end(arguments);
    if (utf8_length == 0) {
        return;
    }
    if (console.is_console) {
        locked([&] {
            buffer_print(console.back_end, BUFFER_CONSOLE, utf8,
                         static_cast<std::size_t>(utf8_length));
        });
        return;
    }
    Utf16Text utf16;
    KoreanText korean;
    int utf16_length = utf16_of(utf8, utf8_length, utf16);
    write_bytes(GetStdHandle(STD_OUTPUT_HANDLE), korean,
                korean_bytes_of(utf16, utf16_length, korean));
}

// Sleep alone would wait whole timer ticks (15.6 ms by default) and drift.
// On a console, a pause shows the model's changes at once, and looks at the
// buffer's size on the way (buffer_pause).
void pause_ms(std::int32_t milliseconds) {
    initialise_console();
    std::chrono::milliseconds length(milliseconds);
    if (console.is_console) {
        buffer_pause(console.back_end, BUFFER_CONSOLE, timing, pause_timing, length,
                     [](auto call) { locked(call); });
    } else {
        timing.wait_until(next_pause_end(pause_timing.schedule, timing.now(), length));
    }
}
