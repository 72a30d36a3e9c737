// A thread of the module that its owner joins, with the face of std::thread that the engines
// use, and one more duty: it can be ended while the module is being unloaded. (A thread that
// nobody joins is DetachedThread.h's: it holds the module for as long as it runs.)
//
// On Windows the module's static objects are destroyed while the system's loader lock is
// held, and a thread's exit takes that lock: joining a thread there waits for ever. Once
// NoteModuleUnloading() has been called (by the module's loader entry), join() therefore does
// not wait for the thread's exit: it waits until the thread reports that its work is over,
// and then ends it where it stands (a few instructions short of the system's code, or waiting
// for the loader lock in it), which takes no lock. At any other time join() waits for the
// thread's exit as std::thread does. Elsewhere this is std::thread.
#pragma once

#include <functional>
#include <thread>

namespace ostra {

// The module is being unloaded (Windows, under the loader lock); later joins do not wait for
// a thread's exit. Also true once the process is ending. Elsewhere joins wait as always.
void NoteModuleUnloading();
bool ModuleUnloading();

#if defined(_WIN32)

class Thread {
public:
    Thread() = default;
    // Starts the thread; throws std::system_error when the system starts none.
    explicit Thread(std::function<void()> body);
    ~Thread();  // std::terminate() when still joinable, as std::thread
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool joinable() const { return state_ != nullptr; }
    void join();
    void detach();

    struct State;

private:
    State* state_ = nullptr;
};

#else

using Thread = std::thread;

#endif

}  // namespace ostra
