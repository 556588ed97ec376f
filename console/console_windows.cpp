// Console back end for the Windows console.
//
// kernel32 calls made, and why:
//   GetStdHandle(STD_OUTPUT_HANDLE)   the output handle, fetched anew on every
//                                     call and never kept
//   GetConsoleMode                    tells a console from a file or a pipe
//   GetConsoleOutputCP                949 takes the CP949 bytes unchanged; any
//                                     other code page gets UTF-16 instead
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
//
// The console's code page is never changed.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "console/console.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr UINT KOREAN_CODE_PAGE = 949;

// Where an interrupted run leaves the cursor: column 0 of row 24.
constexpr SHORT INTERRUPT_ROW = 24;

bool initialised = false;
HANDLE pause_timer = nullptr;  // null: no high-resolution timer, use Sleep
LARGE_INTEGER counter_frequency;
bool schedule_started = false;
LONGLONG schedule_end;  // when the current pause ends, in counter ticks

BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        COORD below_drawing = {0, INTERRUPT_ROW};
        SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), below_drawing);
    }
    return FALSE;  // let the default handler end the process
}

void initialise() {
    if (initialised) {
        return;
    }
    initialised = true;
    QueryPerformanceFrequency(&counter_frequency);
    pause_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        SetConsoleCtrlHandler(on_console_control, TRUE);
    }
}

LONGLONG counter_now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG ms_to_ticks(std::int32_t milliseconds) {
    return counter_frequency.QuadPart * milliseconds / 1000;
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
    SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), position);
}

// The program's texts are a line at most, so fixed buffers are plenty;
// longer text is cut short.
void print_text(const char* format, ...) {
    initialise();
    char utf8[1024];
    std::va_list arguments;
    va_start(arguments, format);
    int utf8_length = std::vsnprintf(utf8, sizeof utf8, format, arguments);
    va_end(arguments);
    if (utf8_length <= 0) {
        return;
    }
    if (utf8_length >= static_cast<int>(sizeof utf8)) {
        utf8_length = static_cast<int>(sizeof utf8) - 1;
    }

    wchar_t utf16[1024];
    int utf16_length = MultiByteToWideChar(CP_UTF8, 0, utf8, utf8_length, utf16, 1024);
    if (utf16_length <= 0) {
        return;
    }

    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    bool is_console = GetConsoleMode(output, &mode) != 0;
    if (is_console && GetConsoleOutputCP() != KOREAN_CODE_PAGE) {
        DWORD written = 0;
        WriteConsoleW(output, utf16, static_cast<DWORD>(utf16_length), &written, nullptr);
        return;
    }
    char korean[2048];
    int korean_length = WideCharToMultiByte(KOREAN_CODE_PAGE, 0, utf16, utf16_length, korean,
                                            static_cast<int>(sizeof korean), nullptr, nullptr);
    write_bytes(output, korean, korean_length);
}

// Each pause ends exactly one pause length after the previous one ended; a
// run held up for longer than a pause starts a new schedule from now.
// Sleep alone would wait whole timer ticks (15.6 ms by default) and drift.
void pause_ms(std::int32_t milliseconds) {
    initialise();
    LONGLONG now = counter_now();
    if (!schedule_started || schedule_end + ms_to_ticks(milliseconds) < now) {
        schedule_end = now;
        schedule_started = true;
    }
    schedule_end += ms_to_ticks(milliseconds);

    for (now = counter_now(); now < schedule_end; now = counter_now()) {
        LONGLONG rest_ticks = schedule_end - now;
        if (pause_timer != nullptr) {
            // Negative due times are relative, in units of 100 ns.
            LARGE_INTEGER due;
            due.QuadPart = -(rest_ticks * 10000000 / counter_frequency.QuadPart);
            if (due.QuadPart == 0) {
                return;
            }
            if (SetWaitableTimer(pause_timer, &due, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(pause_timer, INFINITE);
                continue;
            }
        }
        Sleep(static_cast<DWORD>((rest_ticks * 1000 + counter_frequency.QuadPart - 1) /
                                 counter_frequency.QuadPart));
    }
}
