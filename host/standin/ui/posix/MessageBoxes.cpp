// Message boxes are recorded and answered at once; the common controls need no set-up here.
#include "host/standin/ui/posix/UiState.h"

using namespace ostra::standin::detail;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner != nullptr && !IsWindow(owner)) {
        return 0;  // as on Windows, a box for a window that is gone is not shown
    }
    State& s = Ui();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.boxes.push_back(ostra::standin::MessageBoxRecord{owner, text ? text : "",
                                                           caption ? caption : "Error", type});
    }
    return ostra::standin::FirstButtonOf(type);
}

void WINAPI InitCommonControls(void) {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.commonControlsInits;
}

namespace ostra::standin {

std::vector<MessageBoxRecord> MessageBoxes() {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.boxes;
}

void ClearMessageBoxes() {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    s.boxes.clear();
}

int CommonControlsInitCount() {
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.commonControlsInits;
}

}  // namespace ostra::standin
