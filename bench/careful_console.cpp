// A careful plain port's console, for the Windows benchmark: what a port
// of the original design would do without the C runtime's console
// streams. SetConsoleCursorPosition for every cursor move, each text turned
// into its CP949 bytes and written with one WriteFile call, and Sleep for
// every pause; nothing more.
#include <windows.h>

#include <cstdarg>

#include "bench/cp949_text.h"
#include "console/console.h"

void set_cursor(std::int32_t x, std::int32_t y) {
    COORD position = {static_cast<SHORT>(x & 0xFFFF), static_cast<SHORT>(y & 0xFFFF)};
    SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), position);
}

void print_text(const char* format, ...) {
    char korean[2048];
    std::va_list arguments;
    va_start(arguments, format);
    int korean_length = cp949_of(korean, format, arguments);
    va_end(arguments);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), korean, static_cast<DWORD>(korean_length), &written,
              nullptr);
}

void pause_ms(std::int32_t milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}
