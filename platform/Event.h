// An auto-reset event: Set() wakes one waiter (or the next one to wait), and a wait that
// returns signalled clears the event again. The same on every system.
#pragma once

#include <condition_variable>
#include <mutex>

namespace ostra {

class Event {
public:
    explicit Event(bool initiallySet = false) : signalled_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set or `milliseconds` have passed; true when it was set (and is
    // now clear again), false on time-out. A wait of 0 only tests the event.
    bool Wait(unsigned int milliseconds);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
};

}  // namespace ostra
