// The benchmark ports' texts: printf-style formatting, then the CP949 bytes
// of the result, as the original design stored its texts.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>

// Writes the CP949 bytes of the formatted text to korean; returns their length.
inline int cp949_of(char (&korean)[2048], const char* format, std::va_list arguments) {
    char utf8[1024];
    int length = std::vsnprintf(utf8, sizeof utf8, format, arguments);
    wchar_t utf16[1024];
    int utf16_length = MultiByteToWideChar(CP_UTF8, 0, utf8, length, utf16, 1024);
    return WideCharToMultiByte(949, 0, utf16, utf16_length, korean,
                               static_cast<int>(sizeof korean) - 1, nullptr, nullptr);
}
