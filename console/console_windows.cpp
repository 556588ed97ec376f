// Console back end for the Windows console.
//
// kernel32 calls made, and why:
//   GetStdHandle(STD_OUTPUT_HANDLE)   the output handle, fetched anew on every
//                                     call and never kept
//   GetConsoleMode                    once: tells a console from a file or a pipe
//   GetConsoleOutputCP                once: 949 takes the CP949 bytes unchanged;
//                                     any other code page gets UTF-16 instead
//   SetConsoleCursorPosition          every cursor move
//   MultiByteToWideChar               the program's UTF-8 text to UTF-16
//   WideCharToMultiByte(949)          UTF-16 to the CP949 bytes
//   WriteConsoleW / WriteFile         text goes out through the handle itself,
//                                     never through the C runtime, which would
//                                     convert the bytes on the way
//   CreateWaitableTimerExW            a high-resolution timer for the pauses
//   SetWaitableTimer, WaitForSingleObject
//                                     a pause; Sleep where there is no such timer
//   QueryPerformanceCounter/Frequency the clock the pause schedule keeps to
//   SetConsoleCtrlHandler             Ctrl-C leaves the cursor under the drawing
//   AcquireSRWLockExclusive, ReleaseSRWLockExclusive
//                                     the Ctrl-C handler runs on a thread of its
//                                     own; the lock keeps the main thread from
//                                     moving the cursor back before the end
//
// Every cursor move and text goes to the console when it is made, and into
// the screen model as well, which tells the Ctrl-C handler how far down the
// drawing reaches. The console's code page is never changed, and the console
// is never cleared or scrolled.
#include <windows.h>

#include <chrono>
#include <cstdarg>

#include "console/console.h"
#include "console/pause_schedule.h"
#include "console/screen.h"
#include "console/text_format.h"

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
    bool takes_korean_bytes;  // a console whose output code page is 949
    Screen screen;
    bool interrupted;  // by Ctrl-C: nothing more is drawn
} console;
SRWLOCK console_lock = SRWLOCK_INIT;

long long performance_counter_nanoseconds();
using Clock = NanosecondClock<performance_counter_nanoseconds>;

// The pauses' schedule.
struct {
    LARGE_INTEGER counter_frequency;
    HANDLE timer;  // null: no high-resolution timer, use Sleep
    Clock::time_point last_end;
    const Clock::time_point* previous_end;  // null before the first pause
} schedule;

long long performance_counter_nanoseconds() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    LONGLONG frequency = schedule.counter_frequency.QuadPart;
    return counter.QuadPart / frequency * 1000000000 +
           counter.QuadPart % frequency * 1000000000 / frequency;
}

// ---- Console ----------------------------------------------------------------

// Runs on a thread of its own. The cursor goes to column 0 of the row under
// the lowest row drawn, and stays there: the main thread draws nothing more.
BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        AcquireSRWLockExclusive(&console_lock);
        console.interrupted = true;
        COORD below_drawing = {0, static_cast<SHORT>(console.screen.lowest_drawn_row + 1)};
        SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), below_drawing);
        ReleaseSRWLockExclusive(&console_lock);
    }
    return FALSE;  // let the default handler end the process
}

void initialise() {
    if (console.initialised) {
        return;
    }
    console.initialised = true;
    clear_screen(console.screen);
    QueryPerformanceFrequency(&schedule.counter_frequency);
    schedule.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
    DWORD mode;
    console.is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    console.takes_korean_bytes = console.is_console && GetConsoleOutputCP() == KOREAN_CODE_PAGE;
    if (console.is_console) {
        SetConsoleCtrlHandler(on_console_control, TRUE);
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
    initialise();
    COORD position;
    position.X = static_cast<SHORT>(x & 0xFFFF);
    position.Y = static_cast<SHORT>(y & 0xFFFF);
    AcquireSRWLockExclusive(&console_lock);
    if (!console.interrupted) {
        SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), position);
        move_cursor(console.screen, x, y);
    }
    ReleaseSRWLockExclusive(&console_lock);
}

// The program's texts are a line at most, so fixed buffers are plenty;
// longer text is cut short.
void print_text(const char* format, ...) {
    initialise();
    char utf8[1024];
    std::va_list arguments;
    va_start(arguments, format);
    int utf8_length = static_cast<int>(format_text(utf8, sizeof utf8, format, arguments));
    va_end(arguments);
    if (utf8_length == 0) {
        return;
    }

    wchar_t utf16[1024];
    int utf16_length = MultiByteToWideChar(CP_UTF8, 0, utf8, utf8_length, utf16, 1024);
    if (utf16_length <= 0) {
        return;
    }

    char korean[2048];
    int korean_length = 0;
    if (!console.is_console || console.takes_korean_bytes) {
        korean_length = WideCharToMultiByte(KOREAN_CODE_PAGE, 0, utf16, utf16_length, korean,
                                            static_cast<int>(sizeof korean), nullptr, nullptr);
    }

    AcquireSRWLockExclusive(&console_lock);
    if (!console.interrupted) {
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (console.is_console && !console.takes_korean_bytes) {
            DWORD written = 0;
            WriteConsoleW(output, utf16, static_cast<DWORD>(utf16_length), &written, nullptr);
        } else {
            write_bytes(output, korean, korean_length);
        }
        write_text(console.screen, utf8, static_cast<std::size_t>(utf8_length));
    }
    ReleaseSRWLockExclusive(&console_lock);
}

// Sleep alone would wait whole timer ticks (15.6 ms by default) and drift.
void pause_ms(std::int32_t milliseconds) {
    initialise();
    schedule.last_end = next_pause_end(schedule.previous_end, Clock::now(),
                                       std::chrono::milliseconds(milliseconds));
    schedule.previous_end = &schedule.last_end;
    for (;;) {
        auto rest =
            std::chrono::duration_cast<std::chrono::microseconds>(schedule.last_end - Clock::now());
        if (rest.count() <= 0) {
            return;
        }
        if (schedule.timer != nullptr) {
            // Negative due times are relative, in units of 100 ns.
            LARGE_INTEGER due;
            due.QuadPart = -rest.count() * 10;
            if (SetWaitableTimer(schedule.timer, &due, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(schedule.timer, INFINITE);
                continue;
            }
        }
        Sleep(static_cast<DWORD>((rest.count() + 999) / 1000));
    }
}
