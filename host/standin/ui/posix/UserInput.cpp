// Acting on controls as the user would, and reading them, for tests and scripts.
#include <cstring>

#include "host/standin/ui/posix/UiState.h"

namespace ostra::standin {
namespace {

using detail::Find;
using detail::Kind;
using detail::WindowPtr;

// Ignores whether the control is shown or enabled, so the reading functions also work on hidden
// and disabled controls.
WindowPtr Control(HWND dialog, int id) {
    return Find(GetDlgItem(dialog, id));
}

// The user reaches only what is shown and enabled, in a dialog that is enabled.
WindowPtr Reachable(HWND dialog, int id) {
    WindowPtr c = Control(dialog, id);
    // IsWindowVisible climbs to the dialog by itself, but IsWindowEnabled looks at one window's
    // own style, so the dialog needs its own test.
    if (!c || !IsWindowVisible(c->handle) || !IsWindowEnabled(c->handle) ||
        !IsWindowEnabled(c->parent)) {
        return nullptr;
    }
    return c;
}

}  // namespace

bool Click(HWND dialog, int id) {
    const WindowPtr c = Reachable(dialog, id);
    // The button type is a number held in the BS_TYPEMASK bits, not a flag, so the masked value is
    // compared whole. A group box is of the Button kind too, yet takes no clicks.
    if (!c || c->kind != Kind::Button || (c->style & BS_TYPEMASK) == BS_GROUPBOX) {
        return false;
    }
    detail::Deliver(c, BM_CLICK, 0, 0);
    return true;
}

bool Type(HWND dialog, int id, const char* text) {
    const WindowPtr c = Reachable(dialog, id);
    if (!c) {
        return false;
    }
    const LPARAM typed = reinterpret_cast<LPARAM>(text ? text : "");
    if (c->kind == Kind::Edit) {
        if (c->style & ES_READONLY) {
            return false;
        }
        // Typing replaces the whole text of the edit control; nothing is appended.
        detail::Deliver(c, WM_SETTEXT, 0, typed);
        return true;
    }
    // A registered class decides for itself: a non-zero answer to UIM_TYPE means that it took the
    // text.
    return c->kind == Kind::Registered && detail::Deliver(c, UIM_TYPE, 0, typed) != 0;
}

bool Choose(HWND dialog, int id, int index) {
    const WindowPtr c = Reachable(dialog, id);
    if (!c || c->kind != Kind::ComboBox || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return false;
    }
    // The selection changes before the notification, so the dialog's handler already reads the new
    // one. Choosing the current entry again still notifies.
    c->selection = index;
    detail::Notify(c, CBN_SELCHANGE);
    return true;
}

bool Choose(HWND dialog, int id, const char* entry) {
    const WindowPtr c = Control(dialog, id);
    if (!c || c->kind != Kind::ComboBox || entry == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < c->items.size(); ++i) {
        // The match is exact and case-sensitive, and the first of equal entries wins. The overload
        // by index then checks that the control is reachable.
        if (c->items[i] == entry) {
            return Choose(dialog, id, static_cast<int>(i));
        }
    }
    return false;
}

bool Spin(HWND dialog, int id, int steps) {
    const WindowPtr c = Reachable(dialog, id);
    // Going through INT_PTR extends the sign, so a negative step count survives the trip through
    // the unsigned WPARAM.
    return c && c->kind == Kind::Registered &&
           detail::Deliver(c, UIM_SPIN, static_cast<WPARAM>(static_cast<INT_PTR>(steps)), 0) != 0;
}

bool SpinTo(HWND dialog, int id, double value) {
    const WindowPtr c = Reachable(dialog, id);
    // The message carries the address of a local, which works because Deliver returns only after
    // the procedure has run. The receiver must not keep the pointer.
    return c && c->kind == Kind::Registered &&
           detail::Deliver(c, UIM_SPIN_TO, 0, reinterpret_cast<LPARAM>(&value)) != 0;
}

bool Close(HWND window) {
    const WindowPtr w = Find(window);
    if (!w || !IsWindowVisible(window)) {
        return false;
    }
    // True means that WM_CLOSE was delivered, not that the window is gone: a dialog gets it as a
    // cancel command, which its procedure may ignore.
    detail::Deliver(w, WM_CLOSE, 0, 0);
    return true;
}

std::string Text(HWND dialog, int id) {
    const HWND c = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthA(c);
    // The extra character leaves room for the terminating zero, and the resize below drops it. A
    // missing control has length 0 and gives an empty string.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(c, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::vector<std::string> Entries(HWND dialog, int id) {
    const WindowPtr c = Control(dialog, id);
    return c && c->kind == Kind::ComboBox ? c->items : std::vector<std::string>();
}

int Selection(HWND dialog, int id) {
    const WindowPtr c = Control(dialog, id);
    return c && c->kind == Kind::ComboBox ? c->selection : -1;
}

std::string Tooltip(HWND dialog, int id) {
    const WindowPtr c = Control(dialog, id);
    return c && c->tooltipOn ? c->tooltip : std::string();
}

void SetTooltip(HWND control, bool on, const char* text) {
    const WindowPtr c = Find(control);
    if (!c) {
        return;
    }
    c->tooltipOn = on;
    // Null keeps the stored tooltip, so it can be switched off and on again without passing the
    // text anew.
    if (text) {
        c->tooltip = text;
    }
}

}  // namespace ostra::standin
