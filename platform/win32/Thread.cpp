#include "platform/Thread.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

namespace ostra {

namespace {

std::atomic<bool> unloading{false};

}  // namespace

void NoteModuleUnloading() {
    unloading = true;
}

bool ModuleUnloading() {
    return unloading;
}

struct Thread::State {
    std::function<void()> body;
    HANDLE thread = nullptr;
    HANDLE done = nullptr;        // set by the thread as its last act of the module's code
    HANDLE release = nullptr;     // lets the thread return and exit normally
    std::atomic<int> holders{2};  // the thread and its owner; a detached thread closes it
};

namespace {

void Close(Thread::State* s) {
    for (HANDLE h : {s->thread, s->done, s->release}) {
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

DWORD WINAPI Run(void* parameter) {
    auto* s = static_cast<Thread::State*>(parameter);
    s->body();
    s->body = nullptr;
    // Reports and waits in one system call, so that after the report the thread runs no
    // instruction of the module until it is released; ended instead, it never runs one again.
    // A detached thread has been released beforehand and goes straight on.
    SignalObjectAndWait(s->done, s->release, INFINITE, FALSE);
    Drop(s);
    return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body) {
    auto* s = new State;
    s->body = std::move(body);
    s->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (s->done != nullptr && s->release != nullptr) {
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
    // A thread that the system has ended already (the process is ending) reports nothing.
    const HANDLE either[2] = {s->done, s->thread};
    WaitForMultipleObjects(2, either, FALSE, INFINITE);
    if (ModuleUnloading()) {
        TerminateThread(s->thread, 0);
    } else {
        SetEvent(s->release);
    }
    WaitForSingleObject(s->thread, INFINITE);
    Close(s);  // the thread is gone, whether it dropped its hold or was ended
}

void Thread::detach() {
    if (state_ == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    State* s = std::exchange(state_, nullptr);
    SetEvent(s->release);
    Drop(s);
}

}  // namespace ostra
