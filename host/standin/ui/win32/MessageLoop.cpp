// The user-interface thread's message loop on Windows: the system's queue and timers on the
// real clock, and the host's main window.
#include <algorithm>
#include <vector>

#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

// Once set, PumpMessages dispatches nothing and RunFor returns early, until Reset clears it.
bool quitSeen = false;

LRESULT CALLBACK TopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only gathers handles, so that Reset destroys windows after the enumeration has finished and not
// during it.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

void UseRealClock(bool) {}

bool UsingRealClock() {
    return true;
}

std::int64_t Now() {
    return static_cast<std::int64_t>(GetTickCount64());
}

int PumpMessages() {
    int dispatched = 0;
    MSG message;
    while (!quitSeen && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Kept for GetMessageA, as the stand-in keeps it queued.
            quitSeen = true;
            // Peeking with PM_REMOVE took the quit message out, so it is posted again with the
            // same exit code.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        ++dispatched;
    }
    return dispatched;
}

void RunFor(std::int64_t ms) {
    // A negative time counts as 0, so RunFor(-5) still pumps the waiting messages once.
    const std::int64_t end = Now() + std::max<std::int64_t>(0, ms);
    PumpMessages();
    while (!quitSeen) {
        const std::int64_t left = end - Now();
        if (left <= 0) {
            break;
        }
        // Returns on new input or when the time is up. With RunFor(100) and a message after 30 ms,
        // the loop pumps it and then waits for the remaining 70.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
        PumpMessages();
    }
}

bool QuitRequested() {
    return quitSeen;
}

void Reset() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        // Destroying a window also destroys the windows it owns, so a handle later in the list may
        // already be gone.
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    MSG message;
    // Empties the queue, including a quit that PumpMessages posted again. This comes before
    // quitSeen is cleared; otherwise the next pump could meet the old quit.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    quitSeen = false;
    ClearMessageBoxes();
}

HWND CreateTopWindow(const char* caption, RECT rect) {
    // The static initialiser registers the class on the first call only, as registering the same
    // name twice fails. If it failed, every later call returns null too.
    static const ATOM kClass = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = TopWindowProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.hCursor = LoadCursor(nullptr, IDC_ARROW);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        c.lpszClassName = "OstraHostWindow";
        return RegisterClassA(&c);
    }();
    if (kClass == 0) {
        return nullptr;
    }
    // The rectangle is the outer frame, not the client area: left 100 and right 740 give a window
    // 640 wide, borders included.
    HWND window =
        CreateWindowExA(0, "OstraHostWindow", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        SetActiveWindow(window);
    }
    return window;
}

}  // namespace ostra::standin
