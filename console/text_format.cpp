/*
 * Walks the format once, copying literal stretches and converting simple arguments straight into
 * the caller's buffer. At the first conversion it does not handle, it abandons that partial result
 * and has vsnprintf format everything again from the start of the buffer. This needs two argument
 * lists: one is consumed along the way, the other stays unread for the fallback.
 */
#include "console/text_format.h"

#include <cstdio>
#include <cstring>

#include "console/bytes.h"

namespace {

// Blanks go on the left: "42" at width 5 gets three. Text longer than the width is not cut.
void put_padded(Bytes& text, const char* characters, std::size_t count, int width) {
    for (int pad = width - static_cast<int>(count); pad > 0; --pad) {
        put_byte(text, ' ');
    }
    put(text, characters, count);
}

}  // namespace

std::size_t format_text(char* out, std::size_t capacity, const char* format,
                        std::va_list arguments) {
    std::va_list for_vsnprintf;
    va_copy(for_vsnprintf, arguments);
    // Room for the NUL after the text; what does not fit is dropped.
    Bytes text = {out, capacity - 1, 0, nullptr};
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            const char* next = std::strchr(at, '%');
            std::size_t count =
                next != nullptr ? static_cast<std::size_t>(next - at) : std::strlen(at);
            put(text, at, count);
            // The loop's own ++at then lands on the '%' or the final NUL.
            at += count - 1;
            continue;
        }
        ++at;
        if (*at == '%') {
            put_byte(text, '%');
            continue;
        }
        int width = 0;
        // A leading zero is a flag, not a width: "%05d" stays at the '0', matches no case below
        // and goes to vsnprintf.
        if (*at != '0') {
            while (*at >= '0' && *at <= '9') {
                width = width * 10 + (*at++ - '0');
            }
        }
        if (*at == 'd' || *at == 'i') {
            long long value = va_arg(arguments, int);
            // Negated as unsigned, so INT_MIN gives 2147483648.
            unsigned long long magnitude = value < 0 ? 0ULL - value : value;
            char digits[24];
            std::size_t count = sizeof digits;
            do {
                digits[--count] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0) {
                digits[--count] = '-';
            }
            put_padded(text, digits + count, sizeof digits - count, width);
        } else if (*at == 'c') {
            char character = static_cast<char>(va_arg(arguments, int));
            put_padded(text, &character, 1, width);
        } else if (*at == 's') {
            const char* string = va_arg(arguments, const char*);
            std::size_t count = 0;
            while (string[count] != '\0') {
                ++count;
            }
            put_padded(text, string, count, width);
        } else {
            int length = std::vsnprintf(out, capacity, format, for_vsnprintf);
            va_end(for_vsnprintf);
            if (length < 0) {
                out[0] = '\0';
                return 0;
            }
            // vsnprintf returns the length the uncut text would have, so a cut one counts as
            // capacity - 1.
            return static_cast<std::size_t>(length) < capacity ? length : capacity - 1;
        }
    }
    va_end(for_vsnprintf);
    out[text.length] = '\0';
    return text.length;
}
