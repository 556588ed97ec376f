// Bytes on their way out, in a buffer of the caller's.
#pragma once

#include <cstddef>

struct Bytes {
    char* data;
    std::size_t capacity;
    std::size_t length;
    // Called to empty the buffer when it is full. Without one, what does not
    // fit is dropped.
    void (*flush)(Bytes& bytes);
};

inline void put_byte(Bytes& bytes, char byte) {
    if (bytes.length == bytes.capacity && bytes.flush != nullptr) {
        bytes.flush(bytes);
    }
    if (bytes.length < bytes.capacity) {
        bytes.data[bytes.length++] = byte;
    }
}

inline void put(Bytes& bytes, const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        put_byte(bytes, data[i]);
    }
}
