// The main thread's wait between its duties: it wakes when another thread calls Wake (the
// last frame wanted has come), when SIGINT or SIGTERM arrives, or at the time it gives, and
// for nothing else.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ostra::listen {

class IdleWait {
public:
    // [main thread] Takes over SIGINT and SIGTERM for the process. Made before any other
    // thread starts: on POSIX the signals are blocked in this thread, so in every thread
    // started after it, and one thread of its own takes them.
    IdleWait();
    ~IdleWait();
    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

    // [any thread]
    void Wake();
    // [any thread] A signal has come.
    bool Interrupted() const { return interrupted_; }
    // [main thread] Waits until Wake, a signal or `deadline`, whichever comes first.
    void WaitUntil(std::chrono::steady_clock::time_point deadline);

    // [signal handlers] The signal came: wakes the wait.
    void Interrupt();

private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool wake_ = false;
    std::atomic<bool> interrupted_{false};
    std::thread signals_;  // POSIX: waits for the signals
};

}  // namespace ostra::listen
