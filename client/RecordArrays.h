// Heap arrays of the frame records.
//
// Each array carries its capacity in a hidden header just before the elements, so that a
// decode can reuse an array that already has room instead of releasing and remaking it for
// every frame. Callers of the client only read the elements and never release them.
#pragma once

#include <cstddef>

namespace ostra::client {

namespace record_arrays {

// Keeps the elements aligned: the header is 8 bytes, as much alignment as any element of the
// records needs (and malloc gives at least that). Not std::max_align_t: MinGW's headers give
// it 24 or 48 bytes depending on what was included before <cstddef>, so translation units
// would disagree on where the capacity lies.
union Header {
    size_t capacity;
    long long align;
};
static_assert(sizeof(Header) == 8, "every translation unit agrees on the header");

// A new array of `bytes` bytes in place of `array` (which is released first), or none when
// memory runs out. Contents are not kept.
void* Remake(void* array, size_t bytes);

// A new zero-filled array of `bytes` bytes, or none.
void* MakeZeroed(size_t bytes);

// Releases an array made here; none is allowed.
void Release(void* array);

// Capacity in bytes of an array made here; 0 for none.
inline size_t Capacity(const void* array) {
    return array == nullptr ? 0 : (static_cast<const Header*>(array) - 1)->capacity;
}

// An array of at least `bytes` bytes: `array` itself when it has room, otherwise a new one.
// Never none for a request of 0 bytes that succeeds; none when memory runs out, and then
// `array` has been released.
inline void* Fit(void* array, size_t bytes) {
    if (array != nullptr && (static_cast<const Header*>(array) - 1)->capacity >= bytes) {
        return array;
    }
    return Remake(array, bytes);
}

template <class T>
T* Fit(T* array, size_t count) {
    return static_cast<T*>(Fit(static_cast<void*>(array), count * sizeof(T)));
}

template <class T>
size_t CapacityOf(const T* array) {
    return Capacity(array) / sizeof(T);
}

}  // namespace record_arrays

}  // namespace ostra::client
