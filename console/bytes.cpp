/*
 * Fills the buffer piece by piece, emptying it through its flush whenever it is full.
 */
#include "console/bytes.h"

void put_flushing(Bytes& bytes, const char* data, std::size_t length) {
    while (length > 0) {
        if (bytes.length == bytes.capacity) {
            if (bytes.flush == nullptr) {
                return;
            }
            // The flush has to lower length, or room stays 0 and the loop never ends.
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
