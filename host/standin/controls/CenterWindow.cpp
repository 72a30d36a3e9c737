/*
 * Centres a window over its parent, or over the screen when there is none, keeping its size and
 * converting to parent coordinates for a child window.
 */
#include <algorithm>

#include "host/CustomControls.h"
#include "platform/ui/WinUser.h"

BOOL CenterWindow(HWND window, HWND parent) {
    RECT r;
    if (!GetWindowRect(window, &r)) {
        return FALSE;
    }
    const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT over{0, 0, screenW, screenH};
    if (parent != nullptr) {
        GetWindowRect(parent, &over);
    }
    const LONG w = r.right - r.left;
    const LONG h = r.bottom - r.top;
    LONG x = over.left + (over.right - over.left - w) / 2;
    LONG y = over.top + (over.bottom - over.top - h) / 2;
    // The lower bound is applied last: a window 1000 wide on a screen 800 wide gets min(x, -200),
    // then 0, so its left edge stays visible.
    x = std::max<LONG>(0, std::min(x, screenW - w));
    y = std::max<LONG>(0, std::min(y, screenH - h));
    // A control moves within its dialog.
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
        RECT origin{};
        GetWindowRect(GetParent(window), &origin);
        x -= origin.left;
        y -= origin.top;
    }
    return MoveWindow(window, x, y, w, h, TRUE);
}
