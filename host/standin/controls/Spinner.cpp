// The spinner: a value the user turns up and down within limits, shown in a linked edit.
// A change by the user tells the dialog with WM_SPINNER_CHANGE.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/standin/controls/ControlState.h"
#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Clamping comes before the
// conversion because a value outside int's range could not be converted reliably, and NaN is
// caught first because clamp would let it through.
int ToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp<double>(v, INT_MIN, INT_MAX)));
}

// The value in the form the field type stores: a whole number for an integer field, unchanged
// otherwise.
double Kept(const SpinnerState& s, double v) {
    return s.type == SPINNER_INT_FIELD ? ToInt(v) : v;
}

void Show(const SpinnerState& s) {
    if (s.edit == nullptr) {
        return;
    }
    char text[64];
    if (s.type == SPINNER_INT_FIELD) {
        std::snprintf(text, sizeof text, "%d", ToInt(s.value));
    } else {
        // Only the text is cut to three decimals; s.value keeps its full precision.
        std::snprintf(text, sizeof text, "%.3f", s.value);
    }
    SetWindowTextA(s.edit, text);
}

// Applies no limits itself; UserSets and Limit clamp before they call it. The value and the text
// are both updated before the message goes out, so a dialog that reads the spinner while handling
// it sees the new value.
void Store(HWND window, double v, bool notify) {
    SpinnerState* s = SpinnerOf(window);
    if (!s || !std::isfinite(v)) {
        return;
    }
    s->value = Kept(*s, v);
    Show(*s);
    if (notify) {
        SendMessageA(GetParent(window), WM_SPINNER_CHANGE, MAKEWPARAM(GetDlgCtrlID(window), 0),
                     reinterpret_cast<LPARAM>(window));
    }
}

}  // namespace

void UserSets(HWND window, double v) {
    SpinnerState* s = SpinnerOf(window);
    if (!s || !std::isfinite(v)) {
        return;
    }
    const double kept = Kept(*s, std::clamp(v, s->minimum, s->maximum));
    // Compared after clamping and rounding, so turning up from 10 with a maximum of 10 gives 10
    // again and sends nothing.
    if (kept != s->value) {
        Store(window, kept, true);
    }
}

namespace {

void Limit(HWND window, double minimum, double maximum, bool clampValue) {
    SpinnerState* s = SpinnerOf(window);
    if (!s || !std::isfinite(minimum) || !std::isfinite(maximum)) {
        return;
    }
    // Limits given in reverse are put in order, so (10, 0) means 0 to 10. std::clamp needs the
    // lower bound first.
    s->minimum = std::min(minimum, maximum);
    s->maximum = std::max(minimum, maximum);
    // Without clampValue the present value may lie outside the new limits until something else
    // changes it.
    if (clampValue) {
        Store(window, std::clamp(s->value, s->minimum, s->maximum), false);
    }
}

class Spinner final : public ISpinnerControl {
public:
    explicit Spinner(HWND window) : window_(window) {}
    ~Spinner() override = default;

    int GetInt() override {
        const SpinnerState* s = SpinnerOf(window_);
        return s ? ToInt(s->value) : 0;
    }
    float GetFloat() override {
        const SpinnerState* s = SpinnerOf(window_);
        return s ? static_cast<float>(s->value) : 0.0f;
    }
    void SetValue(int value, BOOL notify) override { Store(window_, value, notify != FALSE); }
    void SetValue(float value, BOOL notify) override { Store(window_, value, notify != FALSE); }
    void SetLimits(int minimum, int maximum, BOOL clampValue) override {
        Limit(window_, minimum, maximum, clampValue != FALSE);
    }
    void SetLimits(float minimum, float maximum, BOOL clampValue) override {
        Limit(window_, minimum, maximum, clampValue != FALSE);
    }
    void LinkToEdit(HWND edit, SpinnerFieldType type) override {
        SpinnerState* s = SpinnerOf(window_);
        if (!s) {
            return;
        }
        Unlink(window_, s->edit);
        s->type = type;
        s->step = type == SPINNER_INT_FIELD ? 1 : 0.1;
        s->value = Kept(*s, s->value);
        if (CustEditState* e = CustEditOf(edit)) {
            Unlink(e->spinner, edit);
            e->spinner = window_;
        }
        s->edit = IsWindow(edit) ? edit : nullptr;
        Show(*s);
    }
    void SetScale(float step) override {
        SpinnerState* s = SpinnerOf(window_);
        if (s && std::isfinite(step) && step > 0) {
            s->step = step;
        }
    }
    void SetTooltip(bool on, const char* text) override { standin::SetTooltip(window_, on, text); }
    void Enable(BOOL enable) override { EnableWindow(window_, enable); }
    void Disable() override { EnableWindow(window_, FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(window_); }
    HWND GetHwnd() override { return window_; }

private:
    const HWND window_;
};

}  // namespace

// Each side is cleared only if it still points at the other, so a call with an outdated pair
// leaves newer links alone. Either window may be null.
void Unlink(HWND spinner, HWND edit) {
    SpinnerState* s = SpinnerOf(spinner);
    if (s && s->edit == edit) {
        s->edit = nullptr;
    }
    CustEditState* e = CustEditOf(edit);
    if (e && e->spinner == spinner) {
        e->spinner = nullptr;
    }
}

// Text that does not parse leaves the value as it was. Show is not called, so the user's text is
// not reformatted while typing: "1." is taken as 1 and stays "1." in the field.
void TakeTypedValue(HWND spinner, const char* text) {
    SpinnerState* s = SpinnerOf(spinner);
    if (!s) {
        return;
    }
    // The field and the spinner hold one value, as typed, whatever the limits.
    if (s->type == SPINNER_INT_FIELD) {
        BOOL valid = FALSE;
        const int v = ReadInt(text, &valid);
        if (valid) {
            s->value = v;
        }
    } else {
        double v = 0;
        if (ReadNumber(text, &v)) {
            s->value = v;
        }
    }
}

LRESULT CALLBACK SpinnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new SpinnerState));
            return 0;
        case WM_DESTROY: {
            SpinnerState* s = SpinnerOf(window);
            if (s) {
                Unlink(window, s->edit);
                SetWindowLongPtrA(window, GWLP_USERDATA, 0);
                delete s;
            }
            return 0;
        }
        case standin::UIM_SPIN: {
            const SpinnerState* s = SpinnerOf(window);
            if (s) {
                const int steps = static_cast<int>(static_cast<INT_PTR>(wParam));
                UserSets(window, s->value + steps * s->step);
            }
            return TRUE;
        }
        case standin::UIM_SPIN_TO:
            if (lParam != 0) {
                UserSets(window, *reinterpret_cast<const double*>(lParam));
            }
            return TRUE;
        default:
            return SpinnerWindowMessage(window, message, wParam, lParam);
    }
}

}  // namespace ostra::standin

ISpinnerControl::~ISpinnerControl() = default;

// Returns a new handle, to be given back through ReleaseISpinner, or null when the window is not a
// live spinner.
ISpinnerControl* GetISpinner(HWND control) {
    return ostra::standin::SpinnerOf(control) ? new ostra::standin::Spinner(control) : nullptr;
}

void ReleaseISpinner(ISpinnerControl* spinner) {
    // Frees the handle alone; the window and its state last until WM_DESTROY.
    delete static_cast<ostra::standin::Spinner*>(spinner);
}
