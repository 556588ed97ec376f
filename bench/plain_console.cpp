// The console of the original design, to the letter, for the Windows
// benchmark: GetStdHandle and SetConsoleCursorPosition for every cursor move,
// printf for every text, flushed, and Sleep for every pause. Each text is
// turned into its CP949 bytes first, as the original stored them.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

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
    korean[korean_length] = '\0';
    std::printf("%s", korean);
    std::fflush(stdout);
}

void pause_ms(std::int32_t milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}
