// The least a run can cost on this machine: the same 743 pauses on the same
// schedule, each after a one-byte write, and nothing else. Run it through
// pty_bench.py beside mazewalk to see how much of mazewalk's CPU time is the
// platform's price for waking up 743 times.
#include <time.h>
#include <unistd.h>

int main() {
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    for (int pause = 0; pause < 743; ++pause) {
        ssize_t ignored = write(STDOUT_FILENO, "X", 1);
        (void)ignored;
        long milliseconds = pause == 742 ? 2000 : 50;
        end.tv_nsec += milliseconds % 1000 * 1000000L;
        end.tv_sec += milliseconds / 1000 + end.tv_nsec / 1000000000L;
        end.tv_nsec %= 1000000000L;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) != 0) {
        }
    }
    ssize_t ignored = write(STDOUT_FILENO, "\xec\xb6\x9c\xea\xb5\xac\xea\xb0\x80\n", 10);
    (void)ignored;
    return 0;
}
