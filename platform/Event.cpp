/*
 * Keeps a flag under a mutex and wakes waiters through a condition variable; several Set() calls
 * before a wait count as one.
 */
#include "platform/Event.h"

#include <chrono>

namespace ostra {

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool Event::Wait(unsigned int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is tested before sleeping too, so an earlier Set() is not lost.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

}  // namespace ostra
