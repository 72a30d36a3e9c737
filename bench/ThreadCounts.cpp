/*
 * Each replacement function adds one to a counter of the calling thread, then forwards to the C
 * library, so counting itself takes no lock. The totals only grow, so a cost is the difference of
 * two readings on the same thread.
 */
#include "bench/ThreadCounts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

namespace {

thread_local uint64_t tLocks = 0;
thread_local uint64_t tAllocations = 0;

using LockFunction = int (*)(pthread_mutex_t*);
std::atomic<LockFunction> gRealLock{nullptr};

LockFunction RealLock() {
    LockFunction real = gRealLock.load(std::memory_order_acquire);
    if (real == nullptr) {
        // RTLD_NEXT skips the definition below, which would otherwise call itself without end.
        // Threads that race here each store the same pointer.
        real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        gRealLock.store(real, std::memory_order_release);
    }
    return real;
}

}  // namespace

extern "C" {

// The C library's own entry points, which these forward to.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    ++tLocks;
    return RealLock()(mutex);
}

void* malloc(size_t size) {
    ++tAllocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    ++tAllocations;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    // Counts one per call, even if the block is resized in place or the call fails.
    ++tAllocations;
    return __libc_realloc(block, size);
}

}  // extern "C"

namespace benchcounts {

Counts ThisThread() {
    Counts counts;
    counts.locks = tLocks;
    counts.allocations = tAllocations;
    return counts;
}

}  // namespace benchcounts
