#include "console/text_format.h"

#include <cstdio>
#include <cstring>

namespace {

// The text being written: what fits in out, and the full length.
struct Text {
    char* out;
    std::size_t capacity;
    std::size_t length;
};

void put(Text& text, char character) {
    if (text.length + 1 < text.capacity) {
        text.out[text.length] = character;
    }
    ++text.length;
}

void put_all(Text& text, const char* characters, std::size_t count) {
    std::size_t room = text.length + 1 < text.capacity ? text.capacity - 1 - text.length : 0;
    std::memcpy(text.out + text.length, characters, count < room ? count : room);
    text.length += count;
}

void put_padded(Text& text, const char* characters, std::size_t count, int width) {
    for (int pad = width - static_cast<int>(count); pad > 0; --pad) {
        put(text, ' ');
    }
    put_all(text, characters, count);
}

}  // namespace

std::size_t format_text(char* out, std::size_t capacity, const char* format,
                        std::va_list arguments) {
    std::va_list for_vsnprintf;
    va_copy(for_vsnprintf, arguments);
    Text text = {out, capacity, 0};
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            const char* literal = at;
            while (at[1] != '\0' && at[1] != '%') {
                ++at;
            }
            put_all(text, literal, static_cast<std::size_t>(at - literal + 1));
            continue;
        }
        ++at;
        if (*at == '%') {
            put(text, '%');
            continue;
        }
        int width = 0;
        if (*at != '0') {
            while (*at >= '0' && *at <= '9') {
                width = width * 10 + (*at++ - '0');
            }
        }
        if (*at == 'd' || *at == 'i') {
            long long value = va_arg(arguments, int);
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
            return static_cast<std::size_t>(length) < capacity ? length : capacity - 1;
        }
    }
    va_end(for_vsnprintf);
    std::size_t written = text.length < capacity ? text.length : capacity - 1;
    out[written] = '\0';
    return written;
}
