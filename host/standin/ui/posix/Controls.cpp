// The standard dialog controls: buttons of every kind, edits, combo boxes and static texts.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "host/standin/ui/posix/UiState.h"

namespace ostra::standin::detail {
namespace {

UINT ButtonType(const Window& w) {
    return w.style & BS_TYPEMASK;
}

bool Checkable(const Window& w) {
    switch (ButtonType(w)) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
    }
}

// An automatic radio button unchecks the other automatic radio buttons of its group: the run
// of the dialog's controls from the nearest WS_GROUP at or before it to the next WS_GROUP.
// Like Windows, the walk passes over controls that are hidden or disabled.
void UncheckGroup(const WindowPtr& button) {
    const WindowPtr dialog = Find(button->parent);
    if (!dialog) {
        return;
    }
    const std::vector<HWND> controls = dialog->children;
    const auto self = std::find(controls.begin(), controls.end(), button->handle);
    if (self == controls.end()) {
        return;
    }
    auto first = self;
    while (first != controls.begin() && !(Find(*first)->style & WS_GROUP)) {
        --first;
    }
    auto last = self + 1;
    while (last != controls.end() && !(Find(*last)->style & WS_GROUP)) {
        ++last;
    }
    for (auto it = first; it != last; ++it) {
        const WindowPtr c = Find(*it);
        if (c == button || c->kind != Kind::Button || ButtonType(*c) != BS_AUTORADIOBUTTON) {
            continue;
        }
        if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
            c->check = BST_UNCHECKED;
        }
    }
}

void ClickButton(const WindowPtr& w) {
    if (w->style & WS_DISABLED) {
        return;
    }
    switch (ButtonType(*w)) {
        case BS_GROUPBOX:
            return;
        case BS_AUTOCHECKBOX:
            w->check = w->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
            break;
        case BS_AUTO3STATE:
            w->check = (w->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            w->check = BST_CHECKED;
            UncheckGroup(w);
            break;
        default:
            break;
    }
    Notify(w, BN_CLICKED);
}

LRESULT ButtonMessage(const WindowPtr& w, UINT message, WPARAM wParam, bool* handled) {
    switch (message) {
        case BM_GETCHECK:
            *handled = true;
            return Checkable(*w) ? w->check : BST_UNCHECKED;
        case BM_SETCHECK: {
            *handled = true;
            if (Checkable(*w)) {
                const bool threeState =
                    ButtonType(*w) == BS_3STATE || ButtonType(*w) == BS_AUTO3STATE;
                if (wParam == BST_INDETERMINATE && threeState) {
                    w->check = BST_INDETERMINATE;
                } else {
                    w->check = wParam == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
                }
            }
            return 0;
        }
        case BM_CLICK:
            *handled = true;
            ClickButton(w);
            return 0;
        default:
            return 0;
    }
}

LRESULT EditMessage(const WindowPtr& w, UINT message, LPARAM lParam, bool* handled) {
    if (message != WM_SETTEXT) {
        return 0;
    }
    *handled = true;
    w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    // A single-line edit tells its dialog of every change of its text, set or typed.
    if (!(w->style & ES_MULTILINE)) {
        Notify(w, EN_CHANGE);
    }
    return TRUE;
}

int ItemIndex(WPARAM wParam) {
    return static_cast<int>(static_cast<INT_PTR>(wParam));
}

LRESULT ComboMessage(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam,
                     bool* handled) {
    *handled = true;
    const int count = static_cast<int>(w->items.size());
    switch (message) {
        case CB_ADDSTRING: {
            const std::string item = lParam ? reinterpret_cast<const char*>(lParam) : "";
            auto at = w->items.end();
            if (w->style & CBS_SORT) {
                at = std::upper_bound(w->items.begin(), w->items.end(), item,
                                      [](const std::string& a, const std::string& b) {
                                          return strcasecmp(a.c_str(), b.c_str()) < 0;
                                      });
            }
            const int index = static_cast<int>(at - w->items.begin());
            w->items.insert(at, item);
            if (w->selection >= index) {
                ++w->selection;
            }
            return index;
        }
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return w->selection >= 0 ? w->selection : CB_ERR;
        case CB_SETCURSEL: {
            const int index = ItemIndex(wParam);
            if (index < 0 || index >= count) {
                w->selection = -1;
                return CB_ERR;
            }
            w->selection = index;
            return index;
        }
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            const int index = ItemIndex(wParam);
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            const std::string& item = w->items[static_cast<std::size_t>(index)];
            if (message == CB_GETLBTEXT && lParam) {
                std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
            }
            return static_cast<LRESULT>(item.size());
        }
        case CB_RESETCONTENT:
            w->items.clear();
            w->selection = -1;
            return 0;
        case CB_FINDSTRINGEXACT: {
            if (lParam == 0 || count == 0) {
                return CB_ERR;
            }
            const char* wanted = reinterpret_cast<const char*>(lParam);
            const int start = ItemIndex(wParam);
            const int from = start >= 0 && start < count ? start + 1 : 0;
            for (int k = 0; k < count; ++k) {
                const int i = (from + k) % count;
                if (strcasecmp(w->items[static_cast<std::size_t>(i)].c_str(), wanted) == 0) {
                    return i;
                }
            }
            return CB_ERR;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // The text of a drop-down list is its selected entry.
            const std::string shown =
                w->selection >= 0 ? w->items[static_cast<std::size_t>(w->selection)] : "";
            return message == WM_GETTEXT ? CopyText(shown, wParam, lParam)
                                         : static_cast<LRESULT>(shown.size());
        }
        default:
            *handled = false;
            return 0;
    }
}

}  // namespace

LRESULT ControlMessage(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam,
                       bool* handled) {
    *handled = false;
    switch (w->kind) {
        case Kind::Button:
            return ButtonMessage(w, message, wParam, handled);
        case Kind::Edit:
            return EditMessage(w, message, lParam, handled);
        case Kind::ComboBox:
            return ComboMessage(w, message, wParam, lParam, handled);
        default:
            return 0;
    }
}

}  // namespace ostra::standin::detail

using namespace ostra::standin::detail;

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        return FALSE;
    }
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    const WindowPtr w = Find(dialog);
    if (!w) {
        return FALSE;
    }
    for (HWND control : std::vector<HWND>(w->children)) {
        const int id = GetDlgCtrlID(control);
        if (id >= firstId && id <= lastId) {
            SendMessageA(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}
