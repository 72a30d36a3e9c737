// The stand-in window system draws nothing and has no mouse: the spinner is turned by the
// stand-in's own messages alone.
#include "host/standin/controls/ControlState.h"

namespace ostra::standin {

LRESULT SpinnerWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace ostra::standin
