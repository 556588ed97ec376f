// The Windows console's back end: the kernel32 calls alone, as buffer.h
// decides them. The code page is never changed. The calls, and why:
//   GetStdHandle, GetConsoleMode   the output, fetched anew each call; a console?
//   GetConsoleScreenBufferInfo     a look: the size and the cursor
//   SetConsoleCursorPosition       the cursor where it rests
//   WriteConsoleOutputCharacterW,  cells in place, in UTF-16 whatever the code
//   FillConsoleOutputCharacterW    page: nothing moves, wraps or scrolls
//   WriteConsoleW                  a scroll's newlines
//   MultiByteToWideChar, WideCharToMultiByte(949), WriteFile: CP949 bytes to a
//                                  file or a pipe
//   QueryPerformanceCounter/Frequency, CreateWaitableTimerExW, SetWaitableTimer,
//   WaitForSingleObject, Sleep     the pauses' clock and their waits
//   SetConsoleCtrlHandler, SRW lock  Ctrl-C, on a thread of its own
#include <windows.h>

#include <cstdarg>
#include <cstdlib>

#include "console/buffer.h"
#include "console/console.h"

namespace {

constexpr DWORD HIGH_RESOLUTION = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
DWORD written;                                 // by the last write

COORD coord_of(int x, int y) {  // within the buffer as last seen
    return {static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

// TEXT_CAPACITY bytes of UTF-8 are at most as many UTF-16 units. 0 on failure.
int utf16_of(const char* utf8, std::size_t length, wchar_t (&utf16)[TEXT_CAPACITY]) {
    return MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), utf16,
                               static_cast<int>(TEXT_CAPACITY));
}

bool write_at(int x, int y, const char* text, std::size_t length) {
    wchar_t utf16[TEXT_CAPACITY];
    return WriteConsoleOutputCharacterW(GetStdHandle(STD_OUTPUT_HANDLE), utf16,
                                        static_cast<DWORD>(utf16_of(text, length, utf16)),
                                        coord_of(x, y), &written) != 0;
}

bool blank_at(int x, int y, int count) {
    return FillConsoleOutputCharacterW(GetStdHandle(STD_OUTPUT_HANDLE), L' ',
                                       static_cast<DWORD>(count), coord_of(x, y), &written) != 0;
}

bool put_cursor(int x, int y) {
    return SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), coord_of(x, y)) != 0;
}

bool scroll_into_history(int rows, int lines) {
    bool made = put_cursor(0, rows - 1);
    for (int i = 0; i < lines && made; ++i) {
        made = WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), L"\n", 1, &written, nullptr) != 0;
    }
    return made;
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

constexpr BufferConsole CONSOLE = {write_at, blank_at, put_cursor, scroll_into_history,
                                   read_size_and_cursor};

BufferBackEnd back_end;
SRWLOCK lock = SRWLOCK_INIT;
struct Locked {  // held over each call into the back end, as Ctrl-C's thread makes one
    Locked() { AcquireSRWLockExclusive(&lock); }
    ~Locked() { ReleaseSRWLockExclusive(&lock); }
};
LARGE_INTEGER frequency;
HANDLE timer;  // null: no high-resolution timer, so Sleep

long long now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart / frequency.QuadPart * 1000000000 +
           counter.QuadPart % frequency.QuadPart * 1000000000 / frequency.QuadPart;
}

// Sleep alone waits whole ticks of 15.6 ms. Due times below 0 are relative, in 100 ns.
void wait_until(long long end) {
    LARGE_INTEGER due;
    due.QuadPart = (now() - end) / 100;
    if (due.QuadPart < 0 &&
        (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) ||
         WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0)) {
        Sleep(static_cast<DWORD>(-due.QuadPart / 10000 + 1));
    }
}

void present(bool look) {
    Locked held;
    buffer_present(back_end, CONSOLE, look);
}

BufferPauses pauses = {now, wait_until, present, {}, 0};

// The console as the program finds it, before main.
const bool is_console = [] {
    QueryPerformanceFrequency(&frequency);
    timer = CreateWaitableTimerExW(nullptr, nullptr, HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
        return false;
    }
    start_buffer_back_end(back_end, CONSOLE);
    // Ctrl-C's handler (any console event's), on a thread of its own: it
    // puts the cursor under the drawing, and the default handler ends the run.
    SetConsoleCtrlHandler(
        [](DWORD) -> BOOL {
            Locked held;
            buffer_interrupt(back_end, CONSOLE);
            return FALSE;
        },
        TRUE);
    // After main returns: a resize since the final pause's last look shows.
    // A thread that Ctrl-C's exit killed may hold the lock: only try it.
    std::atexit([] {
        if (TryAcquireSRWLockExclusive(&lock)) {
            buffer_present(back_end, CONSOLE, true);
            ReleaseSRWLockExclusive(&lock);
        }
    });
    return true;
}();

}  // namespace

void set_cursor(std::int32_t x, std::int32_t y) {
    Locked held;
    move_cursor(back_end.screen, x, y);
}

void print_text(const char* format, ...) {
    char utf8[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    std::size_t length = format_text(utf8, format, arguments);
    va_end(arguments);
    if (is_console) {
        Locked held;
        write_text(back_end.screen, utf8, length, &back_end.covered);
        return;
    }
    wchar_t utf16[TEXT_CAPACITY];
    char korean[2 * TEXT_CAPACITY];  // at most two bytes a UTF-16 unit
    int bytes = WideCharToMultiByte(949, 0, utf16, utf16_of(utf8, length, utf16), korean,
                                    static_cast<int>(sizeof korean), nullptr, nullptr);
    // A file or a pipe takes every byte, or fails, with nowhere to report it.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), korean, static_cast<DWORD>(bytes), &written,
              nullptr);
}

void pause_ms(std::int32_t milliseconds) {
    long long length = static_cast<long long>(milliseconds) * 1000000;
    is_console ? buffer_pause(pauses, length)
               : wait_until(next_pause_end(pauses.schedule, now(), length));
}
