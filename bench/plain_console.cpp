// The console of the original design, to the letter, for the Windows
// benchmark (bench/port_console.h): each text goes out through printf,
// flushed.
#include <cstdio>

#include "bench/port_console.h"

void write_port_text(const char* text, int) {
    std::printf("%s", text);
    std::fflush(stdout);
}
