// The posted-message queue, timers, the clock and the message loop.
//
// The queue is a fixed ring inside the state: posting copies one MSG under the lock and wakes
// the loop, and allocates nothing. Timers are not queued: like Windows, the loop makes a
// WM_TIMER when no posted message is waiting and a timer is due, so a timer never piles up.
#include <algorithm>
#include <limits>

#include "host/standin/ui/posix/UiState.h"

namespace ostra::standin::detail {
namespace {

// Milliseconds on the clock in use, counted from realStart when real. Like the timer code, it
// reads the state without s.lock, so calls that touch the clock or timers belong on one thread.
std::int64_t ClockNow() {
    const State& s = Ui();
    if (s.realClock) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - s.realStart)
            .count();
    }
    return s.drivenNow;
}

// Climbs from the window through its parents and stops at the first one that is not a child, so an
// owner does not count as an ancestor.
bool IsWithin(HWND window, HWND ancestor) {
    for (WindowPtr w = Find(window); w; w = w->isChild ? Find(w->parent) : nullptr) {
        if (w->handle == ancestor) {
            return true;
        }
    }
    return false;
}

// A range of 0 to 0 lets every message through; any other range includes both ends.
bool Matches(HWND window, UINT message, HWND filter, UINT first, UINT last) {
    if (filter != nullptr && !IsWithin(window, filter)) {
        return false;
    }
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Scans from the oldest message. With a window filter, Find runs while s.lock is held, so it must
// not take that lock itself.
bool TakePosted(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    for (std::size_t i = 0; i < s.count; ++i) {
        const MSG& m = s.queue[(s.head + i) % kPostedQueueCapacity];
        if (!Matches(m.hwnd, m.message, filter, first, last)) {
            continue;
        }
        *out = m;
        if (remove) {
            // Closes the gap by moving the older messages up one slot, which keeps their order.
            // With head 2 and a match at i = 2, slot 3 moves to 4, slot 2 to 3, and head becomes
            // 3.
            for (std::size_t j = i; j > 0; --j) {
                s.queue[(s.head + j) % kPostedQueueCapacity] =
                    s.queue[(s.head + j - 1) % kPostedQueueCapacity];
            }
            s.head = (s.head + 1) % kPostedQueueCapacity;
            --s.count;
        }
        return true;
    }
    return false;
}

// A quit is a flag and not a queue entry, so several requests give one WM_QUIT with the latest
// code, and the filters do not apply to it.
bool TakeQuit(MSG* out, bool remove) {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.quit) {
        return false;
    }
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, {0, 0}};
    if (remove) {
        s.quit = false;
    }
    return true;
}

bool TakeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    State& s = Ui();
    const std::int64_t now = ClockNow();
    Timer* due = nullptr;
    for (Timer& t : s.timers) {
        if (t.due > now || !Matches(t.window, WM_TIMER, filter, first, last)) {
            continue;
        }
        // The timer longest overdue goes first; on a tie, the one set earlier.
        if (!due || t.due < due->due || (t.due == due->due && t.order < due->order)) {
            due = &t;
        }
    }
    if (!due) {
        return false;
    }
    *out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), 0, {0, 0}};
    if (remove) {
        // Counts from now, so missed ticks merge: a 100 ms timer due at 200 but taken at 450 is
        // next due at 550.
        due->due = now + due->interval;
    }
    return true;
}

// The next message in Windows' order: posted messages, then a quit request, then timers.
bool Take(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool quit) {
    // The short circuit sets the order and stops a second source from overwriting the message
    // already taken.
    if (TakePosted(out, filter, first, last, remove) || (quit && TakeQuit(out, remove)) ||
        TakeTimer(out, filter, first, last, remove)) {
        out->time = static_cast<DWORD>(ClockNow());
        return true;
    }
    return false;
}

// Without timers this is the largest value, which WaitUntil reads as having no deadline.
std::int64_t NextTimerDue() {
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const Timer& t : Ui().timers) {
        next = std::min(next, t.due);
    }
    return next;
}

// Sleeps on the real clock until something is posted, a quit is asked for or `until` comes.
void WaitUntil(std::int64_t until) {
    State& s = Ui();
    std::unique_lock<std::mutex> guard(s.lock);
    // Compared with the count at entry and not with zero, since messages the caller's filter
    // passed over stay queued and would end the wait at once.
    const std::size_t seen = s.count;
    const auto ready = [&] { return s.count != seen || s.quit; };
    // Driven time stands still during a sleep, so a deadline on that clock would not arrive.
    if (!s.realClock || until == std::numeric_limits<std::int64_t>::max()) {
        s.posted.wait(guard, ready);
    } else {
        s.posted.wait_until(guard, s.realStart + std::chrono::milliseconds(until), ready);
    }
}

}  // namespace

void DropTimers(HWND window) {
    auto& timers = Ui().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window; }),
                 timers.end());
}

// Old messages stay in their slots but are out of reach once count is 0. The clock and the id
// counters keep their values.
void ClearQueue() {
    State& s = Ui();
    s.timers.clear();
    std::lock_guard<std::mutex> guard(s.lock);
    s.head = 0;
    s.count = 0;
    s.quit = false;
    s.quitCode = 0;
}

}  // namespace ostra::standin::detail

using namespace ostra::standin::detail;

// ---- Posting ----

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = Ui();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (window != nullptr && s.live.count(window) == 0) {
            return FALSE;
        }
        // A full ring refuses the new message and leaves the waiting ones untouched.
        if (s.count == ostra::standin::kPostedQueueCapacity) {
            return FALSE;
        }
        // The first free slot, wrapping at the end: with head on the last slot and one message
        // waiting, the new one lands in slot 0.
        s.queue[(s.head + s.count) % ostra::standin::kPostedQueueCapacity] =
            MSG{window, message, wParam, lParam, 0, {0, 0}};
        ++s.count;
    }
    s.posted.notify_all();
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    State& s = Ui();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.quit = true;
        s.quitCode = exitCode;
    }
    s.posted.notify_all();
}

// ---- Retrieving and dispatching ----

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags) {
    if (message == nullptr || (window != nullptr && !Find(window))) {
        return FALSE;
    }
    return Take(message, window, first, last, (removeFlags & PM_REMOVE) != 0, true) ? TRUE : FALSE;
}

// Returns -1 for a bad argument, which a plain test for non-zero takes for a message.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
    if (message == nullptr || (window != nullptr && !Find(window))) {
        return -1;
    }
    // A wake-up does not promise a match, as the posted message may fail the filter, so the
    // sources are tried again.
    while (!Take(message, window, first, last, true, true)) {
        WaitUntil(NextTimerDue());
    }
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    // TakeTimer put the callback in lParam. It is called directly, bypassing the window procedure,
    // and is dropped if its window has gone since the message was taken.
    if (message->message == WM_TIMER && message->lParam != 0) {
        if (message->hwnd == nullptr || Find(message->hwnd)) {
            reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                         message->time);
        }
        return 0;
    }
    const WindowPtr w = Find(message->hwnd);
    return w ? Deliver(w, message->message, message->wParam, message->lParam) : 0;
}

// Does no keyboard navigation. TRUE means the message has been dispatched, so the caller must not
// dispatch it again.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message) {
    if (message == nullptr || !Find(dialog) || !IsWithin(message->hwnd, dialog)) {
        return FALSE;
    }
    DispatchMessageA(message);
    return TRUE;
}

// ---- Timers ----

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    State& s = Ui();
    if (window != nullptr && !Find(window)) {
        return 0;
    }
    const UINT interval = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Timer* existing = nullptr;
    for (Timer& t : s.timers) {
        if (t.window == window && t.id == id) {
            existing = &t;
        }
    }
    // The id passed in is ignored here; the caller must keep the returned one to reset or kill the
    // timer.
    if (window == nullptr && existing == nullptr) {
        // A timer without a window gets an id of its own.
        id = ++s.nextThreadTimer;
    }
    if (existing == nullptr) {
        s.timers.push_back(Timer{window, id, 0, 0, 0, nullptr});
        existing = &s.timers.back();
    }
    // Setting an existing timer restarts its countdown and puts it last among timers due at the
    // same time.
    existing->interval = interval;
    existing->due = ClockNow() + interval;
    existing->order = ++s.timerOrder;
    existing->proc = proc;
    // Zero would read as failure, so a window's timer 0 returns 1, yet KillTimer still needs 0.
    return id != 0 ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto& timers = Ui().timers;
    const auto it = std::find_if(timers.begin(), timers.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) {
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}

// ---- The stand-in's loop and clock ----

namespace ostra::standin {

void UseRealClock(bool real) {
    State& s = Ui();
    if (s.realClock == real) {
        return;
    }
    // Timers keep what remains of their intervals across the change.
    const std::int64_t before = ClockNow();
    // ClockNow follows this flag, so the time is read on both sides of the switch. A timer due at
    // 1300 when the old clock shows 1000 becomes due at 50300 if the new one shows 50000.
    s.realClock = real;
    const std::int64_t after = ClockNow();
    for (Timer& t : s.timers) {
        t.due = after + std::max<std::int64_t>(0, t.due - before);
    }
}

bool UsingRealClock() {
    return Ui().realClock;
}

std::int64_t Now() {
    return ClockNow();
}

// Leaves a quit request pending for QuitRequested to see. Messages posted by the handlers are
// dispatched in the same call.
int PumpMessages() {
    int dispatched = 0;
    MSG m;
    while (Take(&m, nullptr, 0, 0, true, false)) {
        DispatchMessageA(&m);
        ++dispatched;
    }
    return dispatched;
}

bool QuitRequested() {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.quit;
}

void RunFor(std::int64_t ms) {
    State& s = Ui();
    // A negative time counts as 0, which still pumps once.
    const std::int64_t end = ClockNow() + std::max<std::int64_t>(0, ms);
    for (;;) {
        PumpMessages();
        if (QuitRequested()) {
            return;
        }
        const std::int64_t next = NextTimerDue();
        // Tested after the pump, so a timer due exactly at the end still fires. From 0 on the
        // driven clock, RunFor(250) with a 100 ms timer stops at 100, 200 and 250.
        if (ClockNow() >= end) {
            return;
        }
        if (s.realClock) {
            WaitUntil(std::min(next, end));
        } else if (next <= end) {
            // The maximum keeps the clock from running backwards when a timer is already overdue.
            s.drivenNow = std::max(s.drivenNow, next);
        } else {
            s.drivenNow = end;
        }
    }
}

std::size_t PostedCount() {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.count;
}

// Gives the interval after clamping, or 0 when there is no such timer.
UINT TimerInterval(HWND window, UINT_PTR id) {
    for (const Timer& t : Ui().timers) {
        if (t.window == window && t.id == id) {
            return t.interval;
        }
    }
    return 0;
}

}  // namespace ostra::standin
