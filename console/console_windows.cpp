// Console back end for the Windows console: the kernel32 calls alone. What
// goes out when is decided in buffer.h, free of kernel32.
//
// The kernel32 calls it makes:
//   GetStdHandle(STD_OUTPUT_HANDLE)   the output handle, fetched anew each call
//   GetConsoleMode                    once: a console, or a file or a pipe
//   GetConsoleScreenBufferInfo        a look: the buffer's size and cursor
//   SetConsoleCursorPosition          the cursor where it waits, and before
//                                     a scroll's newlines
//   WriteConsoleOutputCharacterW      cells written in place, in UTF-16
//                                     whatever the code page: the cursor does
//                                     not move, nothing wraps or scrolls
//   FillConsoleOutputCharacterW       blanks outside the model
//   WriteConsoleW                     a scroll's newlines at the bottom row
//   MultiByteToWideChar, WideCharToMultiByte(949)
//                                     UTF-8 to UTF-16, and to CP949 for a file
//   WriteFile                         the CP949 bytes to a file or a pipe,
//                                     never through the C runtime
//   QueryPerformanceCounter/Frequency the clock the pauses keep to
//   CreateWaitableTimerExW, SetWaitableTimer, WaitForSingleObject
//                                     a pause; Sleep where there is no timer
//   SetConsoleCtrlHandler             Ctrl-C leaves the cursor under the drawing
//   (Try)AcquireSRWLockExclusive, ReleaseSRWLockExclusive
//                                     the Ctrl-C handler's thread and the main
//                                     one never call the back end at once
// A failed call tells that the buffer was resized. The code page is never
// changed, and a buffer that holds the drawing is never cleared.
#include <windows.h>

#include <cstdarg>
#include <cstdlib>

#include "console/buffer.h"
#include "console/console.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

HANDLE output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

// Positions come within the buffer as last seen, which fits a COORD.
COORD coord_of(int x, int y) {
    return {static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

// TEXT_CAPACITY bytes of UTF-8 are at most as many UTF-16 units. Returns
// the length, 0 on failure.
int utf16_of(const char* utf8, std::size_t length, wchar_t (&utf16)[TEXT_CAPACITY]) {
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), utf16,
                                    static_cast<int>(TEXT_CAPACITY));
    return units > 0 ? units : 0;
}

bool write_at(int x, int y, const char* text, std::size_t length) {
    wchar_t utf16[TEXT_CAPACITY];
    DWORD written = 0;
    return WriteConsoleOutputCharacterW(output(), utf16,
                                        static_cast<DWORD>(utf16_of(text, length, utf16)),
                                        coord_of(x, y), &written) != 0;
}

bool blank_at(int x, int y, int count) {
    DWORD written = 0;
    return FillConsoleOutputCharacterW(output(), L' ', static_cast<DWORD>(count), coord_of(x, y),
                                       &written) != 0;
}

bool put_cursor(int x, int y) {
    return SetConsoleCursorPosition(output(), coord_of(x, y)) != 0;
}

bool scroll_into_history(int rows, int lines) {
    DWORD written = 0;
    bool made = put_cursor(0, rows - 1);
    for (int i = 0; made && i < lines; ++i) {
        made = WriteConsoleW(output(), L"\n", 1, &written, nullptr) != 0;
    }
    return made;
}

bool read_size_and_cursor(int* columns, int* rows, Position* cursor) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output(), &info)) {
        return false;
    }
    *columns = info.dwSize.X;
    *rows = info.dwSize.Y;
    *cursor = {info.dwCursorPosition.X, info.dwCursorPosition.Y};
    return true;
}

constexpr BufferConsole CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history,
                                   read_size_and_cursor};

bool started;
bool is_console;
BufferBackEnd back_end;
SRWLOCK lock = SRWLOCK_INIT;
LARGE_INTEGER frequency;
HANDLE timer;  // null: no high-resolution timer, so Sleep

long long now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart / frequency.QuadPart * 1000000000 +
           counter.QuadPart % frequency.QuadPart * 1000000000 / frequency.QuadPart;
}

// Sleep alone would wait whole timer ticks (15.6 ms by default). A due time
// below zero is relative, in units of 100 ns.
void wait_until(long long end) {
    long long rest = end - now();
    LARGE_INTEGER due;
    due.QuadPart = -rest / 100;
    if (rest <= 0 ||
        (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
         WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0)) {
        return;
    }
    Sleep(static_cast<DWORD>((rest + 999999) / 1000000));
}

void present(bool look) {
    AcquireSRWLockExclusive(&lock);
    buffer_present(back_end, CONSOLE, look);
    ReleaseSRWLockExclusive(&lock);
}

BufferPauses pauses = {now, wait_until, present, {}, 0};

// On a thread of its own. The main thread draws nothing after it.
BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        AcquireSRWLockExclusive(&lock);
        buffer_interrupt(back_end, CONSOLE);
        ReleaseSRWLockExclusive(&lock);
    }
    return FALSE;  // the default handler ends the process
}

// After main returns: a resize after the final pause's last look is painted.
// A thread that Ctrl-C's exit killed may hold the lock: only try it.
void present_at_exit() {
    if (TryAcquireSRWLockExclusive(&lock)) {
        buffer_present(back_end, CONSOLE, true);
        ReleaseSRWLockExclusive(&lock);
    }
}

void start() {
    if (started) {
        return;
    }
    started = true;
    QueryPerformanceFrequency(&frequency);
    pauses.last_look = now() - LOOK_INTERVAL;
    timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
    DWORD mode;
    is_console = GetConsoleMode(output(), &mode) != 0;
    if (is_console) {
        start_buffer_back_end(back_end, CONSOLE);
        SetConsoleCtrlHandler(on_console_control, TRUE);
        std::atexit(present_at_exit);
    }
}

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    start();
    AcquireSRWLockExclusive(&lock);
    buffer_set_cursor(back_end, x, y);
    ReleaseSRWLockExclusive(&lock);
}

void print_text(const char* format, ...) {
    start();
    char utf8[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(utf8, format, arguments);
    va_end(arguments);
    if (is_console) {
        AcquireSRWLockExclusive(&lock);
        buffer_print(back_end, utf8, length);
        ReleaseSRWLockExclusive(&lock);
        return;
    }
    // At most two CP949 bytes a UTF-16 unit.
    wchar_t utf16[TEXT_CAPACITY];
    char korean[2 * TEXT_CAPACITY];
    int bytes = WideCharToMultiByte(949, 0, utf16, utf16_of(utf8, length, utf16), korean,
                                    static_cast<int>(sizeof korean), nullptr, nullptr);
    DWORD written = 0;
    for (const char* next = korean; bytes > 0;
         next += written, bytes -= static_cast<int>(written)) {
        if (!WriteFile(output(), next, static_cast<DWORD>(bytes), &written, nullptr) ||
            written == 0) {
            return;  // nowhere to report it; the run goes on
        }
    }
}

void pause_ms(std::int32_t milliseconds) {
    start();
    long long length = static_cast<long long>(milliseconds) * 1000000;
    if (is_console) {
        buffer_pause(pauses, length);
    } else {
        wait_until(next_pause_end(pauses.schedule, now(), length));
    }
}
