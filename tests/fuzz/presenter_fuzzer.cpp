// Round trips through both views of the screen model. The first two bytes
// of the input choose the size of the terminal or console buffer: 1 to 120
// columns, 1 to 40 rows. The third picks one of three modes.
//   terminal_steps.cpp  steps on a VT terminal through the POSIX back end,
//                       every byte fed to libvterm
//   buffer_steps.cpp    steps on a console buffer through the Windows back
//                       end, every call made on the buffer double
//   program_stream.cpp  the program's own run on a console buffer, resized
//                       and interrupted at any moment
// Each file tells its steps and its checks; fuzz_steps.h holds what they
// share. A check that fails prints what differs and aborts, which libFuzzer
// takes for a crash and the replay driver for a failed test.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input = {data, size};
    int columns = input.number(1, 120);
    int rows = input.number(1, 40);
    // The third byte's bits pick the mode:
    //   bits 3, 2, 1 are 0, 1, 1   the program's own stream
    //   else bit 1 is set          steps on the console buffer
    //   else                       steps on a VT terminal, with ONLCR unless
    //                              bit 0 is set
    int kind = input.byte();
    bool program_stream = (kind & 0x0E) == 0x06;
    bool buffer_steps = (kind & 0x02) != 0;
    if (program_stream) {
        return fuzz::fuzz_program_stream(input, columns, rows);
    }
    if (buffer_steps) {
        return fuzz::fuzz_buffer(input, columns, rows);
    }
    return fuzz::fuzz_terminal(input, columns, rows, (kind & 0x01) == 0);
}
