// The custom edit's window on Windows: a frame around a system edit control that fills it.
// The inner edit does the editing; the frame tells the dialog of the user's changes with
// EN_CHANGE under its own id, and keeps quiet about text that the program sets.
#include "host/standin/controls/ControlState.h"
#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

constexpr int kInnerId = 1;

HWND InnerOf(HWND window) {
    return GetDlgItem(window, kInnerId);
}

// Text set by the program (SetWindowTextA on the frame) goes to the inner edit unannounced.
struct Quiet {
    explicit Quiet(CustEditState* s) : state(s) {
        if (state) {
            state->quiet = true;
        }
    }
    ~Quiet() {
        if (state) {
            state->quiet = false;
        }
    }
    CustEditState* state;
};

void UserChangedText(HWND window) {
    CustEditState* state = CustEditOf(window);
    if (state == nullptr || state->quiet) {
        return;
    }
    char text[256] = {};
    GetWindowTextA(InnerOf(window), text, sizeof text);
    TakeTypedValue(state->spinner, text);
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window));
}

}  // namespace

LRESULT CALLBACK CustEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            auto* state = new CustEditState;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            RECT r{};
            GetClientRect(window, &r);
            Quiet quiet(state);
            CreateWindowExA(
                0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT, 0, 0, r.right,
                r.bottom, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInnerId)),
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
            return 0;
        }
        case WM_DESTROY:
            ForgetCustEdit(window);
            return 0;
        case WM_SIZE:
            MoveWindow(InnerOf(window), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_SETFONT:
            SendMessageA(InnerOf(window), WM_SETFONT, wParam, lParam);
            return 0;
        case WM_ENABLE:
            EnableWindow(InnerOf(window), static_cast<BOOL>(wParam));
            return 0;
        case WM_SETFOCUS:
            SetFocus(InnerOf(window));
            return 0;
        case WM_SETTEXT: {
            Quiet quiet(CustEditOf(window));
            return SendMessageA(InnerOf(window), WM_SETTEXT, wParam, lParam);
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return SendMessageA(InnerOf(window), message, wParam, lParam);
        case WM_COMMAND:
            if (LOWORD(wParam) == kInnerId && HIWORD(wParam) == EN_CHANGE) {
                UserChangedText(window);
            }
            return 0;
        case ostra::standin::UIM_TYPE:
            // The user's typing replaces the inner edit's text; the edit announces the change.
            SendMessageA(InnerOf(window), WM_SETTEXT, 0, lParam);
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace ostra::standin
