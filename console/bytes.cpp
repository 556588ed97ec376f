#include "console/bytes.h"

#include "console/screen.h"

void put_flushing(Bytes& bytes, const char* data, std::size_t length) {
    while (length > 0) {
        if (bytes.length == bytes.capacity) {
            if (bytes.flush == nullptr) {
                return;
            }
            bytes.flush(bytes);
        }
        std::size_t room = bytes.capacity - bytes.length;
        std::size_t part = length < room ? length : room;
        std::memcpy(bytes.data + bytes.length, data, part);
        bytes.length += part;
        data += part;
        length -= part;
    }
}

void put_cell(Bytes& bytes, char32_t cell) {
    if (cell < 0x80) {
        if (cell != RIGHT_HALF) {
            put_byte(bytes, static_cast<char>(cell));
        }
    } else {
        char utf8[4];
        put(bytes, utf8, encode_utf8(cell, utf8));
    }
}
