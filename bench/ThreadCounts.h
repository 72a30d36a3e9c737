// How many mutex locks and heap allocations the calling thread has made so far, for the
// benchmarks' counters: pallux-bench puts its own pthread_mutex_lock and malloc family before
// the C library's (Linux), counting every lock and allocation of every thread, whatever code
// makes it.
#pragma once

#include <cstdint>

namespace benchcounts {

struct Counts {
    uint64_t locks = 0;
    uint64_t allocations = 0;
};

// [any thread] The calling thread's counts.
Counts ThisThread();

}  // namespace benchcounts
