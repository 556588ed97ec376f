// The console of both benchmark ports (bench/port_console.h), but for how
// each writes a text.
#include "bench/port_console.h"

#include <windows.h>

#include <cstdarg>

#include "console/console.h"
#include "console/screen.h"

void set_cursor(std::int32_t x, std::int32_t y) {
    // The mask keeps the low 16 bits, the width of a SHORT: 23 stays 23.
    COORD position = {static_cast<SHORT>(x & 0xFFFF), static_cast<SHORT>(y & 0xFFFF)};
    SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), position);
}

void print_text(const char* format, ...) {
    char utf8[TEXT_CAPACITY];
    std::va_list arguments;
    va_start(arguments, format);
    int length = static_cast<int>(format_text(utf8, format, arguments));
    va_end(arguments);
    wchar_t utf16[TEXT_CAPACITY];
    // UTF-16 is the step between, as Windows converts code pages only through it. With explicit
    // lengths neither call adds a terminator: 18 UTF-8 bytes of "출구가 없다.\n" become 8 units, then
    // 13 bytes.
    int utf16_length = MultiByteToWideChar(CP_UTF8, 0, utf8, length, utf16, TEXT_CAPACITY);
    char korean[2048];
    int korean_length = WideCharToMultiByte(949, 0, utf16, utf16_length, korean,
                                            static_cast<int>(sizeof korean) - 1, nullptr, nullptr);
    // The size passed above leaves this byte free; a failed conversion returns 0, giving an empty
    // text.
    korean[korean_length] = '\0';
    write_port_text(korean, korean_length);
}

// Nothing needs flushing first: both versions of write_port_text send their bytes before
// returning.
void pause_ms(std::int32_t milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}
