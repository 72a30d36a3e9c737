// The custom edit: a one-line text field. Typing tells the dialog with EN_CHANGE and passes
// the number on to a linked spinner; text set by the program tells no one.
#include <string>

#include "host/standin/controls/ControlState.h"
#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, &text[0], length + 1)));
    return text;
}

class CustEdit final : public ICustEdit {
public:
    explicit CustEdit(HWND window) : window_(window) {}
    ~CustEdit() override = default;

    void GetText(char* buffer, int size) override {
        if (buffer != nullptr && size > 0) {
            GetWindowTextA(window_, buffer, size);
        }
    }
    void SetText(const char* text) override { SetWindowTextA(window_, text); }
    int GetInt(BOOL* valid) override { return ReadInt(TextOf(window_).c_str(), valid); }
    void SetTooltip(bool on, const char* text) override { standin::SetTooltip(window_, on, text); }
    void Enable(BOOL enable) override { EnableWindow(window_, enable); }
    void Disable() override { EnableWindow(window_, FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(window_); }
    HWND GetHwnd() override { return window_; }

private:
    const HWND window_;
};

}  // namespace

void ForgetCustEdit(HWND window) {
    CustEditState* state = CustEditOf(window);
    if (state) {
        Unlink(state->spinner, window);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete state;
    }
}

}  // namespace ostra::standin

// The interface's vtable and type live in the host library, one for every module.
ICustEdit::~ICustEdit() = default;

ICustEdit* GetICustEdit(HWND control) {
    return ostra::standin::CustEditOf(control) ? new ostra::standin::CustEdit(control) : nullptr;
}

void ReleaseICustEdit(ICustEdit* edit) {
    delete static_cast<ostra::standin::CustEdit*>(edit);
}
