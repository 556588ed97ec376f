// Bytes on their way out, in a buffer of the caller's: a frame for the
// terminal, a cursor move being tried, a formatted text.
#pragma once

#include <cstddef>
#include <cstring>

struct Bytes {
    char* data;
    std::size_t capacity;
    std::size_t length;
    // Called to empty the buffer when it is full. Without one, what does not
    // fit is dropped.
    void (*flush)(Bytes& bytes);
};

// An empty buffer over an array, with no flush.
template <std::size_t capacity>
Bytes bytes_over(char (&data)[capacity]) {
    return {data, capacity, 0, nullptr};
}

// The slow way of put, for a buffer that is full or about to be.
void put_flushing(Bytes& bytes, const char* data, std::size_t length);

inline void put(Bytes& bytes, const char* data, std::size_t length) {
    if (length <= bytes.capacity - bytes.length) {
        std::memcpy(bytes.data + bytes.length, data, length);
        bytes.length += length;
    } else {
        put_flushing(bytes, data, length);
    }
}

inline void put_byte(Bytes& bytes, char byte) {
    if (bytes.length < bytes.capacity) {
        bytes.data[bytes.length++] = byte;
    } else {
        put_flushing(bytes, &byte, 1);
    }
}

// Where the caller may write up to count bytes at the end, after a flush if
// there is too little room. The caller then adds to length what it wrote.
// Null when there is too little room and no flush.
inline char* room_for(Bytes& bytes, std::size_t count) {
    if (bytes.capacity - bytes.length < count) {
        if (bytes.flush == nullptr) {
            return nullptr;
        }
        bytes.flush(bytes);
    }
    return bytes.data + bytes.length;
}
