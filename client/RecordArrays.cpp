/*
 * Allocates arrays that begin one Header past the start of their heap block; Release steps back
 * over it, so it may be given only pointers made here.
 */
#include "client/RecordArrays.h"

#include <cstdlib>

namespace ostra::client {

namespace record_arrays {
namespace {

void* Make(size_t bytes, bool zeroed) {
    // Adding the header to a larger size would wrap and allocate a tiny block.
    if (bytes > static_cast<size_t>(-1) - sizeof(Header)) {
        return nullptr;
    }
    void* block =
        zeroed ? std::calloc(1, sizeof(Header) + bytes) : std::malloc(sizeof(Header) + bytes);
    if (block == nullptr) {
        return nullptr;
    }
    Header* header = static_cast<Header*>(block);
    header->capacity = bytes;
    return header + 1;
}

}  // namespace

void* Remake(void* array, size_t bytes) {
    Release(array);
    return Make(bytes, false);
}

void* MakeZeroed(size_t bytes) {
    return Make(bytes, true);
}

void Release(void* array) {
    if (array != nullptr) {
        std::free(static_cast<Header*>(array) - 1);
    }
}

}  // namespace record_arrays

}  // namespace ostra::client
