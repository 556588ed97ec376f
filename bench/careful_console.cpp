// A careful plain port's console, for the Windows benchmark
// (bench/port_console.h): what a port of the original design would do
// without the C runtime's console streams. Each text goes out with one
// WriteFile call; nothing more.
#include <windows.h>

#include "bench/port_console.h"

void write_port_text(const char* text, int length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}
