#include "client/RecordArrays.h"

#include <cstdlib>
#include <new>

namespace record_arrays {
namespace {

// Keeps the elements aligned as malloc would: the header is a whole max_align_t.
union Header {
    size_t capacity;
    std::max_align_t align;
};

Header* HeaderOf(const void* array) {
    return static_cast<Header*>(const_cast<void*>(array)) - 1;
}

void* Make(size_t bytes, bool zeroed) {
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

void* Fit(void* array, size_t bytes) {
    if (array != nullptr && HeaderOf(array)->capacity >= bytes) {
        return array;
    }
    Release(array);
    return Make(bytes, false);
}

void* MakeZeroed(size_t bytes) {
    return Make(bytes, true);
}

size_t Capacity(const void* array) {
    return array == nullptr ? 0 : HeaderOf(array)->capacity;
}

void Release(void* array) {
    if (array != nullptr) {
        std::free(HeaderOf(array));
    }
}

}  // namespace record_arrays
