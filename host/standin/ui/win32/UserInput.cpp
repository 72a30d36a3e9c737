// Acting on the system's controls as the user would, with the messages the user's actions
// produce, and reading them, for tests and scripts.
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsClass(HWND window, const char* name) {
    return _stricmp(ClassOf(window).c_str(), name) == 0;
}

// The user reaches only what is shown and enabled, in a dialog that is enabled.
HWND Reachable(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    if (c == nullptr || !IsWindowVisible(c) || !IsWindowEnabled(c) || !IsWindowEnabled(dialog)) {
        return nullptr;
    }
    return c;
}

// Registered classes of the host answer the stand-in's input messages; the system's own
// classes do not know them.
bool IsSystemClass(HWND window) {
    for (const char* name : {"Button", "Edit", "ComboBox", "Static", "ListBox", "ScrollBar"}) {
        if (IsClass(window, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool Click(HWND dialog, int id) {
    const HWND c = Reachable(dialog, id);
    if (c == nullptr || !IsClass(c, "Button") ||
        (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
        return false;
    }
    SendMessageA(c, BM_CLICK, 0, 0);
    return true;
}

bool Type(HWND dialog, int id, const char* text) {
    const HWND c = Reachable(dialog, id);
    if (c == nullptr) {
        return false;
    }
    const LPARAM typed = reinterpret_cast<LPARAM>(text ? text : "");
    if (IsClass(c, "Edit")) {
        if (GetWindowLongA(c, GWL_STYLE) & ES_READONLY) {
            return false;
        }
        SendMessageA(c, WM_SETTEXT, 0, typed);  // the edit announces the change itself
        return true;
    }
    return !IsSystemClass(c) && SendMessageA(c, UIM_TYPE, 0, typed) != 0;
}

bool Choose(HWND dialog, int id, int index) {
    const HWND c = Reachable(dialog, id);
    if (c == nullptr || !IsClass(c, "ComboBox") || index < 0 ||
        index >= static_cast<int>(SendMessageA(c, CB_GETCOUNT, 0, 0))) {
        return false;
    }
    SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A selection made by the program is not announced; the user's is.
    SendMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c));
    return true;
}

bool Choose(HWND dialog, int id, const char* entry) {
    const HWND c = GetDlgItem(dialog, id);
    if (c == nullptr || !IsClass(c, "ComboBox") || entry == nullptr) {
        return false;
    }
    const std::vector<std::string> entries = Entries(dialog, id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == entry) {
            return Choose(dialog, id, static_cast<int>(i));
        }
    }
    return false;
}

bool Spin(HWND dialog, int id, int steps) {
    const HWND c = Reachable(dialog, id);
    return c != nullptr && !IsSystemClass(c) &&
           SendMessageA(c, UIM_SPIN, static_cast<WPARAM>(static_cast<INT_PTR>(steps)), 0) != 0;
}

bool SpinTo(HWND dialog, int id, double value) {
    const HWND c = Reachable(dialog, id);
    return c != nullptr && !IsSystemClass(c) &&
           SendMessageA(c, UIM_SPIN_TO, 0, reinterpret_cast<LPARAM>(&value)) != 0;
}

bool Close(HWND window) {
    if (!IsWindow(window) || !IsWindowVisible(window)) {
        return false;
    }
    // A dialog answers the close box with an IDCANCEL command that it posts to itself.
    SendMessageA(window, WM_CLOSE, 0, 0);
    PumpMessages();
    return true;
}

std::string Text(HWND dialog, int id) {
    const HWND c = GetDlgItem(dialog, id);
    if (c != nullptr && IsClass(c, "ComboBox")) {
        const int selection = Selection(dialog, id);
        const std::vector<std::string> entries = Entries(dialog, id);
        return selection >= 0 && selection < static_cast<int>(entries.size())
                   ? entries[static_cast<std::size_t>(selection)]
                   : std::string();
    }
    const int length = GetWindowTextLengthA(c);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(c, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::vector<std::string> Entries(HWND dialog, int id) {
    std::vector<std::string> out;
    const HWND c = GetDlgItem(dialog, id);
    if (c == nullptr || !IsClass(c, "ComboBox")) {
        return out;
    }
    const int count = static_cast<int>(SendMessageA(c, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string entry(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        SendMessageA(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&entry[0]));
        entry.resize(std::strlen(entry.c_str()));
        out.push_back(entry);
    }
    return out;
}

int Selection(HWND dialog, int id) {
    const HWND c = GetDlgItem(dialog, id);
    return c != nullptr && IsClass(c, "ComboBox")
               ? static_cast<int>(SendMessageA(c, CB_GETCURSEL, 0, 0))
               : -1;
}

// The host's tooltips, by control. A window handle can come back for a new window, so
// entries of windows that are gone are dropped whenever one is set.
std::map<HWND, std::pair<bool, std::string>>& Tooltips() {
    static std::map<HWND, std::pair<bool, std::string>> tooltips;
    return tooltips;
}

std::string Tooltip(HWND dialog, int id) {
    const auto found = Tooltips().find(GetDlgItem(dialog, id));
    return found != Tooltips().end() && found->second.first ? found->second.second : std::string();
}

void SetTooltip(HWND control, bool on, const char* text) {
    auto& tooltips = Tooltips();
    for (auto it = tooltips.begin(); it != tooltips.end();) {
        it = IsWindow(it->first) ? std::next(it) : tooltips.erase(it);
    }
    if (!IsWindow(control)) {
        return;
    }
    auto& entry = tooltips[control];
    entry.first = on;
    if (text) {
        entry.second = text;
    }
}

}  // namespace ostra::standin
