// Replays the bytes a program sent to a terminal in a libvterm terminal, and
// prints what the terminal ends up showing. The bytes come on standard input,
// as the pty's master side got them. The terminal is resized on the way
// where the window was.
//
// Usage: terminal_replay COLUMNS ROWS [OFFSET COLUMNS ROWS]...
// Each triple resizes the terminal once OFFSET bytes have been fed.
// Prints, one item a line:
//   cursor X Y
//   resize N        for each resize: the rows the resize itself scrolled off,
//                   or minus the rows it pulled back from the scrollback
//   scrollback N    then those N rows, oldest first
//   screen N        then those N rows, trailing blanks dropped
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/emulator.h"

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 3) % 3 != 0) {
        std::fprintf(stderr, "usage: %s COLUMNS ROWS [OFFSET COLUMNS ROWS]...\n", argv[0]);
        return 2;
    }
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    Emulator emulator(std::atoi(argv[1]), std::atoi(argv[2]));
    std::size_t fed = 0;
    std::vector<long> pushed_by_resize;
    for (int i = 3; i < argc; i += 3) {
        std::size_t offset = std::strtoul(argv[i], nullptr, 10);
        if (offset > bytes.size() || offset < fed) {
            std::fprintf(stderr, "resize offset %zu out of order or past the end\n", offset);
            return 2;
        }
        emulator.write(bytes.substr(fed, offset - fed));
        fed = offset;
        long before = static_cast<long>(emulator.scrollback().size());
        emulator.resize(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
        pushed_by_resize.push_back(static_cast<long>(emulator.scrollback().size()) - before);
    }
    emulator.write(bytes.substr(fed));

    std::cout << "cursor " << emulator.cursor_x() << " " << emulator.cursor_y() << "\n";
    for (long pushed : pushed_by_resize) {
        std::cout << "resize " << pushed << "\n";
    }
    std::cout << "scrollback " << emulator.scrollback().size() << "\n";
    for (const std::string& line : emulator.scrollback()) {
        std::cout << line << "\n";
    }
    Emulator::Rows rows = emulator.rows();
    std::cout << "screen " << rows.size() << "\n";
    for (std::string& line : rows) {
        std::cout << line.erase(line.find_last_not_of(' ') + 1) << "\n";
    }
    return 0;
}
