// The least a run can cost under Wine: the same 743 pauses, each after a
// one-byte write, and nothing else. Beside mazewalk.exe and the plain port,
// it shows what Wine itself costs.
#include <windows.h>

#include <cstdio>

int main() {
    for (int pause = 0; pause < 743; ++pause) {
        std::putchar('X');
        std::fflush(stdout);
        Sleep(pause == 742 ? 2000 : 50);
    }
    return 0;
}
