#include "tools/pallux-listen/IdleWait.h"

#include <csignal>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

namespace ostra::listen {

namespace {

#if defined(_WIN32)
// The C run-time calls a SIGINT handler on a thread of its own, which may take the lock.
IdleWait* handled = nullptr;

extern "C" void OnSignal(int signal) {
    std::signal(signal, OnSignal);  // the handler is reset before each call
    if (handled != nullptr)
        handled->Interrupt();
}
#else
// SIGUSR2 ends the signal thread when the wait goes.
void TakenSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR2);
}
#endif

}  // namespace

IdleWait::IdleWait() {
#if defined(_WIN32)
    handled = this;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#else
    sigset_t set;
    TakenSignals(set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signals_ = std::thread([this] {
        sigset_t taken;
        TakenSignals(taken);
        for (;;) {
            int signal = 0;
            if (sigwait(&taken, &signal) != 0 || signal == SIGUSR2)
                return;
            Interrupt();
        }
    });
#endif
}

IdleWait::~IdleWait() {
#if defined(_WIN32)
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    handled = nullptr;
#else
    pthread_kill(signals_.native_handle(), SIGUSR2);
    signals_.join();
#endif
}

void IdleWait::Wake() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        wake_ = true;
    }
    woken_.notify_all();
}

void IdleWait::Interrupt() {
    interrupted_ = true;
    Wake();
}

void IdleWait::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    woken_.wait_until(hold, deadline, [this] { return wake_; });
    wake_ = false;
}

}  // namespace ostra::listen
