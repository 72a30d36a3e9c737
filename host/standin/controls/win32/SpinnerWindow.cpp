// The spinner on Windows: two arrow buttons, the upper turning it up one step per click, the
// lower down.
#include "host/standin/controls/ControlState.h"

namespace ostra::standin {

LRESULT SpinnerWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT r{};
            GetClientRect(window, &r);
            // WM_LBUTTONDOWN splits at the same r.bottom / 2, so the painted arrows and the
            // clickable halves agree; change both together. At a height of 25 the upper arrow has
            // rows 0 to 11, the lower 12 to 24.
            const LONG middle = r.bottom / 2;
            const UINT disabled = IsWindowEnabled(window) ? 0 : DFCS_INACTIVE;
            RECT up{0, 0, r.right, middle};
            RECT down{0, middle, r.right, r.bottom};
            DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | disabled);
            DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | disabled);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const SpinnerState* s = SpinnerOf(window);
            if (s != nullptr) {
                RECT r{};
                GetClientRect(window, &r);
                // HIWORD gives an unsigned word; the cast to short keeps a negative coordinate
                // negative, where -1 would otherwise read as 65535.
                const int y = static_cast<short>(HIWORD(lParam));
                UserSets(window, s->value + (y < r.bottom / 2 ? s->step : -s->step));
            }
            return 0;
        }
        case WM_ENABLE:
            // WM_PAINT picks the inactive look from IsWindowEnabled, so a change of state shows
            // only after a repaint.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace ostra::standin
