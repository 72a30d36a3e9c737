// Published: a small value that one thread at a time writes (under its own lock) and any thread
// reads whole, without a lock: a reader never sees half of one write and half of another. For
// what the listeners read for each datagram.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace ostra::client {

template <class T>
class Published {
    static_assert(std::is_trivially_copyable<T>::value, "a published value is copied as bytes");

public:
    explicit Published(const T& value) { Write(value); }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    // [the writer: one thread at a time]
    void Write(const T& value) {
        uint32_t words[kWords] = {};
        std::memcpy(words, &value, sizeof value);
        const unsigned changes = changes_.load(std::memory_order_relaxed);
        changes_.store(changes + 1, std::memory_order_relaxed);  // odd while it changes
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < kWords; ++i)
            words_[i].store(words[i], std::memory_order_relaxed);
        changes_.store(changes + 2, std::memory_order_release);
    }

    // The value as one Write left it: read again while a write is under way. [any thread]
    T Read() const {
        for (;;) {
            const unsigned before = changes_.load(std::memory_order_acquire);
            uint32_t words[kWords];
            for (size_t i = 0; i < kWords; ++i)
                words[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1u) == 0 && changes_.load(std::memory_order_relaxed) == before) {
                T value;
                std::memcpy(&value, words, sizeof value);
                return value;
            }
            std::this_thread::yield();
        }
    }

private:
    // 32-bit words: lock-free on every target, the 32-bit ones included.
    static constexpr size_t kWords = (sizeof(T) + 3) / 4;
    std::atomic<unsigned> changes_{0};
    std::atomic<uint32_t> words_[kWords];
};

}  // namespace ostra::client
