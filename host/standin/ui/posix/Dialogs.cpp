// Making dialogs from templates, ending and destroying windows, and starting over.
#include <algorithm>

#include "host/standin/ui/posix/Modules.h"
#include "host/standin/ui/posix/ResourceScript.h"
#include "host/standin/ui/posix/UiState.h"

namespace ostra::standin::detail {
namespace {

bool ClassOf(const std::string& className, Kind* kind, WNDPROC* proc) {
    static const std::pair<const char*, Kind> kBuiltIn[] = {{"BUTTON", Kind::Button},
                                                            {"STATIC", Kind::Static},
                                                            {"EDIT", Kind::Edit},
                                                            {"COMBOBOX", Kind::ComboBox},
                                                            {"LISTBOX", Kind::ListBox}};
    const std::string key = UpperCase(className);
    for (const auto& b : kBuiltIn) {
        if (key == b.first) {
            *kind = b.second;
            *proc = nullptr;
            return true;
        }
    }
    const auto it = Ui().classes.find(key);
    if (it == Ui().classes.end()) {
        return false;
    }
    *kind = Kind::Registered;
    *proc = it->second.proc;
    return true;
}

HWND TopLevelOf(HWND window) {
    WindowPtr w = Find(window);
    while (w && w->isChild) {
        w = Find(w->parent);
    }
    return w ? w->handle : nullptr;
}

RECT UnitsToPixels(int x, int y, int cx, int cy, LONG originX, LONG originY) {
    const LONG left = originX + DialogUnitsX(x);
    const LONG top = originY + DialogUnitsY(y);
    return RECT{left, top, left + DialogUnitsX(cx), top + DialogUnitsY(cy)};
}

HWND BuildDialog(const DialogTemplate& t, HWND parent, DLGPROC dialogProc, LPARAM initParam) {
    State& s = Ui();
    struct Resolved {
        Kind kind;
        WNDPROC proc;
    };
    std::vector<Resolved> classes;
    for (const DialogItemTemplate& item : t.items) {
        Resolved r{};
        if (!ClassOf(item.className, &r.kind, &r.proc)) {
            s.lastError = "line " + std::to_string(item.line) + ": window class \"" +
                          item.className + "\" is not registered";
            return nullptr;
        }
        classes.push_back(r);
    }

    const HWND owner = TopLevelOf(parent);
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const WindowPtr dialog = NewWindow(Kind::Dialog, "#32770");
    const HWND handle = dialog->handle;
    dialog->parent = owner;
    dialog->style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    dialog->exStyle = t.exStyle;
    dialog->text = t.caption;
    dialog->rect = UnitsToPixels(t.x, t.y, t.cx, t.cy, ownerRect.left, ownerRect.top);

    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const WindowPtr c = NewWindow(classes[i].kind, item.className);
        c->isChild = true;
        c->parent = handle;
        c->id = item.id;
        c->style = item.style;
        c->exStyle = item.exStyle;
        c->text = item.text;
        c->rect = UnitsToPixels(item.x, item.y, item.cx, item.cy, 0, 0);
        c->windowProc = classes[i].proc;
        dialog->children.push_back(c->handle);
    }
    for (HWND child : std::vector<HWND>(dialog->children)) {
        const WindowPtr c = Find(child);
        if (!c || c->kind != Kind::Registered) {
            continue;
        }
        CREATESTRUCTA create{};
        create.hwndParent = handle;
        create.hMenu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->id));
        create.x = c->rect.left;
        create.y = c->rect.top;
        create.cx = c->rect.right - c->rect.left;
        create.cy = c->rect.bottom - c->rect.top;
        create.style = static_cast<LONG>(c->style);
        create.dwExStyle = c->exStyle;
        create.lpszName = c->text.c_str();
        create.lpszClass = c->className.c_str();
        if (Deliver(c, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
            s.lastError = "a \"" + c->className + "\" control refused to be created";
            DestroyWindow(handle);
            return nullptr;
        }
    }

    // The procedure starts with WM_INITDIALOG, before the dialog is shown.
    dialog->dialogProc = dialogProc;
    HWND focus = nullptr;
    for (HWND child : dialog->children) {
        const WindowPtr c = Find(child);
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
            focus = child;
            break;
        }
    }
    Deliver(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
    if (!Find(handle)) {
        return nullptr;  // it destroyed itself while starting
    }
    if ((t.style & WS_VISIBLE) && !dialog->ended) {
        dialog->style |= WS_VISIBLE;
        s.active = handle;
    }
    return handle;
}

}  // namespace
}  // namespace ostra::standin::detail

using namespace ostra::standin::detail;

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                               DLGPROC dialogProc, LPARAM initParam) {
    ostra::standin::DialogTemplate t;
    std::string error;
    if (!FindModuleDialog(instance, templateName, &t, &error)) {
        Ui().lastError = error;
        return nullptr;
    }
    return BuildDialog(t, parent, dialogProc, initParam);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    const WindowPtr w = Find(dialog);
    if (!w || w->kind != Kind::Dialog) {
        return FALSE;
    }
    // As on Windows, this hides a modeless dialog without destroying it.
    w->ended = true;
    w->endResult = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
    State& s = Ui();
    const WindowPtr w = Find(window);
    if (!w || w->destroying) {
        return FALSE;
    }
    w->destroying = true;
    std::vector<HWND> owned;
    for (const auto& entry : s.windows) {
        if (!entry.second->isChild && entry.second->parent == window) {
            owned.push_back(entry.first);
        }
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    // The window hears of it before its controls do, while they still exist.
    if (w->kind == Kind::Dialog || w->kind == Kind::Registered) {
        Deliver(w, WM_DESTROY, 0, 0);
    }
    for (HWND child : std::vector<HWND>(w->children)) {
        DestroyWindow(child);
    }
    DropTimers(window);
    if (w->isChild) {
        if (const WindowPtr p = Find(w->parent)) {
            p->children.erase(std::remove(p->children.begin(), p->children.end(), window),
                              p->children.end());
        }
    }
    if (s.active == window) {
        const WindowPtr owner = w->isChild ? nullptr : Find(w->parent);
        s.active = owner && !owner->destroying ? owner->handle : nullptr;
    }
    s.windows.erase(window);
    std::lock_guard<std::mutex> guard(s.lock);
    s.live.erase(window);
    return TRUE;
}

namespace ostra::standin {

HWND CreateDialogFromScript(const char* script, LPCSTR templateName, HWND parent,
                            DLGPROC dialogProc, LPARAM initParam) {
    std::vector<DialogTemplate> dialogs;
    std::string error;
    if (!ParseResourceScript(script ? script : "", &dialogs, &error)) {
        Ui().lastError = error;
        return nullptr;
    }
    const DialogTemplate* t = FindDialogTemplate(dialogs, templateName);
    if (!t) {
        Ui().lastError = "no such dialog template in the script";
        return nullptr;
    }
    return BuildDialog(*t, parent, dialogProc, initParam);
}

HWND CreateTopWindow(const char* caption, RECT rect) {
    const WindowPtr w = NewWindow(Kind::TopLevel, "OstraHostWindow");
    w->text = caption ? caption : "";
    w->style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    w->rect = rect;
    Ui().active = w->handle;
    return w->handle;
}

std::string LastError() {
    return Ui().lastError;
}

void Reset() {
    State& s = Ui();
    std::vector<HWND> topLevels;
    for (const auto& entry : s.windows) {
        if (!entry.second->isChild) {
            topLevels.push_back(entry.first);
        }
    }
    for (HWND w : topLevels) {
        DestroyWindow(w);
    }
    ClearQueue();
    ClearMessageBoxes();
    s.active = nullptr;
    s.realClock = false;
    s.drivenNow = 0;
    s.lastError.clear();
    std::lock_guard<std::mutex> guard(s.lock);
    s.commonControlsInits = 0;
}

}  // namespace ostra::standin
