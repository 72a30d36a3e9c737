// Windows in general: lookup, relations, classes, window data, state, texts, geometry and
// the delivery of sent messages.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/standin/ui/posix/UiState.h"

namespace ostra::standin::detail {

// The state is built on the first call, and the language makes that happen only once even if
// several threads arrive together. This protects the creation alone; the members follow the
// locking rules of State.
State& Ui() {
    // Never destroyed: other threads may still post while the process exits.
    static State* state = new State;
    return *state;
}

std::string UpperCase(std::string s) {
    for (char& c : s) {
        // toupper is undefined for negative values other than EOF, so a char above 127 must first
        // become unsigned.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Hands out shared ownership, so a caller's Window object stays valid even if a message handler
// removes it from the map meanwhile. The map is read without the lock, which ties this to the
// user-interface thread.
WindowPtr Find(HWND handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    const auto& windows = Ui().windows;
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second;
}

// Sets only the handle, kind and class name. Parent, id, style, text and procedures keep their
// defaults until the caller fills them in.
WindowPtr NewWindow(Kind kind, const std::string& className) {
    State& s = Ui();
    auto w = std::make_shared<Window>();
    w->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;  // handles are never reused, so a stale one is simply invalid
    w->kind = kind;
    w->className = className;
    s.windows[w->handle] = w;
    // Only the live set is shared with other threads, so the lock is taken after the map has been
    // changed.
    std::lock_guard<std::mutex> guard(s.lock);
    s.live.insert(w->handle);
    return w;
}

// The MS Sans Serif 8 base units: 6 by 13 pixels for 4 by 8 dialog units.
int DialogUnitsX(int units) {
    // Halves round away from zero: 50 units give 75 pixels, and 1 unit gives 1.5, so 2. Dividing
    // by 4.0 rather than 4 keeps the fraction for the rounding.
    return static_cast<int>(std::lround(units * 6 / 4.0));
}
int DialogUnitsY(int units) {
    // For example, 14 units are 14 * 13 / 8 = 22.75, which rounds to 23 pixels.
    return static_cast<int>(std::lround(units * 13 / 8.0));
}

LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) {
        return 0;
    }
    // The size counts the terminating zero: "Hello" with size 4 copies "Hel" and returns 3. Size 0
    // had to leave above, because size - 1 would wrap round to a huge unsigned number.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT DefaultMessage(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            // SetWindowTextA passes this result on as its own success value.
            return TRUE;
        case WM_GETTEXT:
            return CopyText(w->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(w->handle);
            return 0;
        default:
            return 0;
    }
}

namespace {

// Runs only when the dialog procedure has answered FALSE. Closing does not destroy the dialog
// here: the cancel command goes back through Deliver to the same procedure, which decides what to
// do. If it declines that too, DefaultMessage ignores WM_COMMAND and the dialog stays open.
LRESULT DialogDefault(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The close box of a dialog is its cancel command.
        Deliver(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(w->handle, IDCANCEL)));
        return 0;
    }
    return DefaultMessage(w, message, wParam, lParam);
}

bool IsTopLevel(const WindowPtr& w) {
    return !w->isChild;
}

// Does nothing unless the window is the active one. Activation then passes to its owner if that is
// visible, otherwise to no window. Callers pass top-level windows, for which the parent field
// holds the owner.
void Deactivate(const WindowPtr& w) {
    State& s = Ui();
    if (s.active == w->handle) {
        const WindowPtr owner = Find(w->parent);
        s.active = owner && (owner->style & WS_VISIBLE) ? owner->handle : nullptr;
    }
}

}  // namespace

// Runs the handler before returning, without touching the posted-message queue. Handlers may send
// further messages from inside, so calls can nest.
LRESULT Deliver(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (w->kind) {
        case Kind::Dialog: {
            const INT_PTR r =
                w->dialogProc ? w->dialogProc(w->handle, message, wParam, lParam) : FALSE;
            // Any non-zero answer ends the handling and becomes the result of the message; FALSE
            // asks for the default behaviour.
            if (r != FALSE) {
                return r;
            }
            return DialogDefault(w, message, wParam, lParam);
        }
        case Kind::Registered:
            // There is no fallback here: a registered procedure has to call DefWindowProcA itself
            // for messages it leaves alone, such as the text messages.
            return w->windowProc(w->handle, message, wParam, lParam);
        case Kind::TopLevel:
            return DefaultMessage(w, message, wParam, lParam);
        default: {
            // A separate flag is needed because 0 is also a valid result of a handled message.
            bool handled = false;
            const LRESULT r = ControlMessage(w, message, wParam, lParam, &handled);
            return handled ? r : DefaultMessage(w, message, wParam, lParam);
        }
    }
}

void Notify(const WindowPtr& control, WORD code) {
    const WindowPtr dialog = Find(control->parent);
    if (dialog) {
        // The control's id goes in the low word and the code in the high word: id 5 with
        // CBN_SELCHANGE, which is 1, gives 0x00010005. The procedure runs before Notify returns,
        // so the control's state must be up to date beforehand.
        Deliver(dialog, WM_COMMAND, MAKEWPARAM(control->id, code),
                reinterpret_cast<LPARAM>(control->handle));
    }
}

}  // namespace ostra::standin::detail

using namespace ostra::standin::detail;

// ---- Lookup and relations ----

BOOL WINAPI IsWindow(HWND window) {
    // Asks the locked live set instead of the windows map, so other threads may call this too.
    State& s = Ui();
    std::lock_guard<std::mutex> guard(s.lock);
    return window != nullptr && s.live.count(window) != 0;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    const WindowPtr w = Find(dialog);
    if (!w) {
        return nullptr;
    }
    // Searches direct children only. If several controls share an id, the first in tab order is
    // found.
    for (HWND child : w->children) {
        const WindowPtr c = Find(child);
        if (c && c->id == id) {
            return child;
        }
    }
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
    const WindowPtr w = Find(control);
    return w && w->isChild ? w->id : 0;
}

HWND WINAPI GetParent(HWND window) {
    const WindowPtr w = Find(window);
    // For a top-level window this is its owner, since both relations share one field.
    return w ? w->parent : nullptr;
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
    const WindowPtr w = Find(window);
    if (!w) {
        return nullptr;
    }
    if (relation == GW_OWNER) {
        return w->isChild ? nullptr : w->parent;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    // Siblings: the dialog's controls in order, or the top-level windows in creation order.
    std::vector<HWND> siblings;
    // The list is a copy made for this call. A child whose parent no longer exists gets an empty
    // list and so ends at the null below.
    if (w->isChild) {
        if (const WindowPtr p = Find(w->parent)) {
            siblings = p->children;
        }
    } else {
        for (const auto& entry : Ui().windows) {
            if (!entry.second->isChild) {
                siblings.push_back(entry.first);
            }
        }
    }
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    // Past this test the list holds at least the window itself, so front and back are valid.
    // Neighbours do not wrap: in A, B, C, the next of C and the previous of A are null.
    if (it == siblings.end()) {
        return nullptr;
    }
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return it + 1 == siblings.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == siblings.begin() ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

// A null class or title matches anything. The class is compared without regard to case, the title
// exactly, and the oldest matching window wins.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::string wantedClass = className ? UpperCase(className) : "";
    for (const auto& entry : Ui().windows) {
        const Window& w = *entry.second;
        // A window in the middle of its destruction may still be in the map, but must not be
        // handed to a new caller.
        if (w.isChild || w.destroying) {
            continue;
        }
        if (className && UpperCase(w.className) != wantedClass) {
            continue;
        }
        if (windowName && w.text != windowName) {
            continue;
        }
        return w.handle;
    }
    return nullptr;
}

int WINAPI GetClassNameA(HWND window, LPSTR name, int size) {
    const WindowPtr w = Find(window);
    if (!w || name == nullptr || size <= 0) {
        return 0;
    }
    // As in CopyText, the size includes the terminating zero: "Button" with size 4 gives "But" and
    // returns 3.
    const std::size_t n = std::min<std::size_t>(w->className.size(), size - 1);
    std::memcpy(name, w->className.data(), n);
    name[n] = '\0';
    return static_cast<int>(n);
}

// ---- Classes and window data ----

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    static const char* const kBuiltIn[] = {"BUTTON",  "STATIC",    "EDIT",  "COMBOBOX",
                                           "LISTBOX", "SCROLLBAR", "#32770"};
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName[0] == '\0') {
        return 0;
    }
    const std::string key = UpperCase(windowClass->lpszClassName);
    for (const char* b : kBuiltIn) {
        // The built-in class names are refused in any case, since the key is already in upper
        // case.
        if (key == b) {
            return 0;
        }
    }
    State& s = Ui();
    // A second registration fails and leaves the first procedure in place.
    if (s.classes.count(key)) {
        return 0;
    }
    s.classes[key] = RegisteredClass{windowClass->lpszClassName, windowClass->lpfnWndProc};
    // The size is taken after the insertion, so the first class gets 0xC001. Zero stays reserved
    // for failure.
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowPtr w = Find(window);
    return w ? DefaultMessage(w, message, wParam, lParam) : 0;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    const WindowPtr w = Find(window);
    if (!w) {
        return 0;
    }
    // These indices are negative and apply to every kind of window. The DWLP_ offsets further down
    // start at zero and mean something only for dialogs, hence the test of the kind.
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_ID:
            return w->id;
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->windowProc);
        default:
            break;
    }
    if (w->kind == Kind::Dialog) {
        if (index == DWLP_MSGRESULT) {
            return w->messageResult;
        }
        if (index == DWLP_DLGPROC) {
            return reinterpret_cast<LONG_PTR>(w->dialogProc);
        }
        if (index == DWLP_USER) {
            return w->dialogUser;
        }
    }
    return 0;
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
    // Keeps only what fits a LONG, so pointer-sized values have to be read with GetWindowLongPtrA.
    return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    const WindowPtr w = Find(window);
    if (!w) {
        return 0;
    }
    // The old value is read before anything is overwritten, because it is the return value.
    const LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
        case GWL_STYLE:
            // Writes the bits directly: unlike ShowWindow and EnableWindow, this neither changes
            // the active window nor sends WM_ENABLE.
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_ID:
            // GetDlgItem and Notify use the new id from now on.
            w->id = static_cast<int>(value);
            return old;
        case GWLP_USERDATA:
            w->userData = value;
            return old;
        default:
            break;
    }
    if (w->kind == Kind::Dialog) {
        if (index == DWLP_MSGRESULT) {
            w->messageResult = value;
            return old;
        }
        if (index == DWLP_USER) {
            w->dialogUser = value;
            return old;
        }
    }
    return 0;
}

// ---- State and texts ----

BOOL WINAPI ShowWindow(HWND window, int command) {
    const WindowPtr w = Find(window);
    if (!w) {
        return FALSE;
    }
    // The result tells the earlier visibility, not success, so it must be read before the style
    // changes.
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (IsTopLevel(w)) {
            Deactivate(w);
        }
        return wasVisible;
    }
    w->style |= WS_VISIBLE;
    // Other show commands make the window visible but leave the active window as it was.
    const bool activates = command == SW_SHOWNORMAL || command == SW_SHOW ||
                           command == SW_SHOWMAXIMIZED || command == SW_RESTORE ||
                           command == SW_SHOWDEFAULT;
    if (IsTopLevel(w) && activates) {
        Ui().active = w->handle;
    }
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    // A child counts as visible only if its dialog is visible too. The climb stops at the
    // top-level window, so a hidden owner does not matter.
    for (WindowPtr w = Find(window); w; w = w->isChild ? Find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
    }
    // The loop also ends at once for an unknown handle, so existence has to be checked here.
    return window != nullptr && Find(window) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    const WindowPtr w = Find(window);
    if (!w) {
        return FALSE;
    }
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
    }
    // WM_ENABLE goes out only when the state really changes. Enabling a disabled window compares
    // true with true and sends it; enabling an enabled one compares false with true and does not.
    // The style is already updated when the handler runs.
    if (wasDisabled == (enable != FALSE)) {
        Deliver(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    // Tells whether the window was disabled before, not whether the call succeeded.
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    const WindowPtr w = Find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    const WindowPtr w = Find(window);
    if (!w) {
        return FALSE;
    }
    // The text travels as a message, so a control or a registered class can react to it instead of
    // the text field being set behind its back.
    return Deliver(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Terminated up front, so the caller gets an empty string even if the window is unknown or its
    // procedure leaves WM_GETTEXT unanswered.
    buffer[0] = '\0';
    const WindowPtr w = Find(window);
    if (!w) {
        return 0;
    }
    return static_cast<int>(
        Deliver(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
    const WindowPtr w = Find(window);
    return w ? static_cast<int>(Deliver(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    // A missing control becomes a null handle, for which SetWindowTextA answers FALSE.
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

// ---- Sent messages ----

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowPtr w = Find(window);
    // The local pointer keeps the Window object alive until the delivery ends, even if the handler
    // destroys the window.
    return w ? Deliver(w, message, wParam, lParam) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

// ---- Activation and geometry ----

HWND WINAPI GetActiveWindow(void) {
    const HWND active = Ui().active;
    // The stored handle may outlive its window, so it is looked up before being returned.
    return Find(active) ? active : nullptr;
}

HWND WINAPI SetActiveWindow(HWND window) {
    const WindowPtr w = Find(window);
    if (!w || w->isChild) {
        return nullptr;
    }
    const HWND previous = GetActiveWindow();
    // Only records the window: no message is sent and visibility is not checked.
    Ui().active = window;
    return previous;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    const WindowPtr w = Find(window);
    if (!w || rect == nullptr) {
        return FALSE;
    }
    *rect = w->rect;
    // A control's rectangle is relative to its dialog, so the dialog's screen position is added:
    // left 10 in a dialog at left 200 gives 210. If the parent is gone, the zeroed rectangle adds
    // nothing.
    if (w->isChild) {
        RECT parent{};
        GetWindowRect(w->parent, &parent);
        rect->left += parent.left;
        rect->right += parent.left;
        rect->top += parent.top;
        rect->bottom += parent.top;
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    const WindowPtr w = Find(window);
    // No frame or title bar is subtracted: a window from left 200 to right 500 has a client width
    // of 300.
    if (!w || rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    const WindowPtr w = Find(window);
    if (!w) {
        return FALSE;
    }
    // The position uses the same coordinates as the rect field, so a control moves within its
    // dialog. Children need no update, as theirs are relative, and no message is sent.
    w->rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ostra::standin::kScreenWidth;
        case SM_CYSCREEN:
            return ostra::standin::kScreenHeight;
        default:
            return 0;
    }
}
