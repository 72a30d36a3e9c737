// Heap arrays of the frame records.
//
// Each array carries its capacity in a hidden header just before the elements, so that a
// decode can reuse an array that already has room instead of releasing and remaking it for
// every frame. Callers of the client only read the elements and never release them.
#pragma once

#include <cstddef>

namespace record_arrays {

// An array of at least `bytes` bytes: `array` itself when it has room, otherwise a new one
// (`array` is released first). Never null for a request of 0 bytes that succeeds. None when
// memory runs out, and then `array` has been released. Contents are not kept.
void* Fit(void* array, size_t bytes);

// A new zero-filled array of `bytes` bytes, or none.
void* MakeZeroed(size_t bytes);

// Capacity in bytes of an array made here; 0 for none.
size_t Capacity(const void* array);

// Releases an array made here; none is allowed.
void Release(void* array);

template <class T>
T* Fit(T* array, size_t count) {
    return static_cast<T*>(Fit(static_cast<void*>(array), count * sizeof(T)));
}

template <class T>
size_t CapacityOf(const T* array) {
    return Capacity(array) / sizeof(T);
}

}  // namespace record_arrays
