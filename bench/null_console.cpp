// A console that does nothing, so that the walk's own cost can be timed.
#include "console/console.h"

void set_cursor(std::int32_t, std::int32_t) {}
void print_text(const char*, ...) {}
void pause_ms(std::int32_t) {}
