#include "platform/Thread.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

namespace ostra {

struct Thread::State {
    std::function<void()> body;
    HANDLE thread = nullptr;
    HANDLE done = nullptr;        // set by the thread once its work is over
    std::atomic<int> holders{2};  // the thread and its owner; the last one closes it
};

namespace {

void Close(Thread::State* s) {
    for (HANDLE h : {s->thread, s->done}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
    delete s;
}

void Drop(Thread::State* s) {
    if (--s->holders == 0) {
        Close(s);
    }
}

// A raw system thread: once this returns, the thread runs only the system's code on its way
// out (where, during an unload, it waits for the loader lock).
DWORD WINAPI Run(void* parameter) {
    auto* s = static_cast<Thread::State*>(parameter);
    s->body();
    s->body = nullptr;
    SetEvent(s->done);
    Drop(s);
    return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body) {
    auto* s = new State;
    s->body = std::move(body);
    s->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (s->done != nullptr) {
        s->thread = CreateThread(nullptr, 0, Run, s, 0, nullptr);
    }
    if (s->thread == nullptr) {
        const DWORD error = GetLastError();
        Close(s);
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "the thread could not be started");
    }
    state_ = s;
}

Thread::~Thread() {
    if (joinable()) {
        std::terminate();
    }
}

Thread::Thread(Thread&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (joinable()) {
        std::terminate();
    }
    state_ = std::exchange(other.state_, nullptr);
    return *this;
}

void Thread::join() {
    if (state_ == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    State* s = std::exchange(state_, nullptr);
    if (ModuleUnloading()) {
        // Its work is over (or the system has ended it: the process is ending). At most a few
        // instructions of the module are left to it, or it waits for the loader lock on its way
        // out: it is ended where it stands, which needs no lock.
        const HANDLE either[2] = {s->done, s->thread};
        WaitForMultipleObjects(2, either, FALSE, INFINITE);
        TerminateThread(s->thread, 0);
    }
    WaitForSingleObject(s->thread, INFINITE);
    Close(s);  // the thread is gone, whether it dropped its hold or was ended
}

void Thread::detach() {
    if (state_ == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    Drop(std::exchange(state_, nullptr));
}

}  // namespace ostra
