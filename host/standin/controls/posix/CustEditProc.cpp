// The custom edit's window on the window-system stand-in: the window holds the text itself,
// and the stand-in's typing message plays the user.
#include "host/standin/controls/ControlState.h"
#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {

LRESULT CALLBACK CustEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new CustEditState));
            return 0;
        case WM_DESTROY:
            ForgetCustEdit(window);
            return 0;
        case ostra::standin::UIM_TYPE: {
            const char* text = reinterpret_cast<const char*>(lParam);
            SetWindowTextA(window, text);
            if (CustEditState* state = CustEditOf(window)) {
                TakeTypedValue(state->spinner, text);
            }
            SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE),
                         reinterpret_cast<LPARAM>(window));
            return TRUE;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace ostra::standin
