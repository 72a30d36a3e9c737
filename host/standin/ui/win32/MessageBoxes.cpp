// Message boxes on Windows. The module calls the system's MessageBoxA through its import
// table; the host points that entry at a recorder, which notes the call and shows the real box,
// and a hook on the calling thread answers the box with its first button as soon as it is up.
#include <mutex>

#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {
namespace {

// Guards boxes alone. It is released before the box is shown, so another thread can read or clear
// the list while a box is still waiting.
std::mutex lock;
std::vector<MessageBoxRecord> boxes;
using MessageBoxFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
// Filled by the first successful lookup in RecordMessageBoxesOf and shared by every module
// redirected after that.
MessageBoxFn systemMessageBox = nullptr;
// The hook procedure gets no user data, so the hook handle and the style reach it through these
// thread-local variables. Boxes on different threads therefore do not mix up their styles.
thread_local HHOOK answerHook = nullptr;
thread_local UINT answerStyle = 0;

// Runs on the thread that shows the box, for each window event the CBT hook reports. It reacts
// only when a window of class "#32770", the system's dialog class, is about to be activated.
LRESULT CALLBACK AnswerProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        char name[16] = {};
        HWND box = reinterpret_cast<HWND>(wParam);
        if (GetClassNameA(box, name, sizeof name) > 0 && lstrcmpA(name, "#32770") == 0) {
            // Posted rather than sent, so the box handles the click in its own message loop once
            // activation is complete.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(FirstButtonOf(answerStyle), BN_CLICKED), 0);
        }
    }
    return CallNextHookEx(answerHook, code, wParam, lParam);
}

int WINAPI RecordedMessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
    {
        // The record is added before the box opens, so a call is listed even while its box is
        // still up. Null strings are replaced because the record needs real text; "Error" is the
        // title the system itself shows for a null one.
        std::lock_guard<std::mutex> guard(lock);
        boxes.push_back({owner, text ? text : "", title ? title : "Error", style});
    }
    answerStyle = style;
    answerHook = SetWindowsHookExA(WH_CBT, AnswerProc, nullptr, GetCurrentThreadId());
    const int answer = systemMessageBox(owner, text, title, style);
    UnhookWindowsHookEx(answerHook);
    answerHook = nullptr;
    return answer;
}

// The import-table entry through which `module` calls `function` of `dll`, or null.
FARPROC* ImportEntry(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return nullptr;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) {
        return nullptr;
    }
    // Offsets in the import directory are relative to the module's load address, and a descriptor
    // with a zero Name ends the list.
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // The two arrays run in parallel: the name at index 3 belongs to the address slot at index
        // 3. The loader overwrites the slots with addresses, so matching has to go by the names.
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<FARPROC*>(&entries->u1.Function);
            }
        }
    }
    return nullptr;
}

}  // namespace

bool RecordMessageBoxesOf(HMODULE module) {
    FARPROC* entry = module ? ImportEntry(module, "user32.dll", "MessageBoxA") : nullptr;
    if (entry == nullptr) {
        return false;
    }
    // Must be set before the entry is redirected, because RecordedMessageBox calls through it.
    // Asking user32.dll rather than reading the entry keeps a second call for the same module from
    // picking up the recorder.
    if (systemMessageBox == nullptr) {
        systemMessageBox = reinterpret_cast<MessageBoxFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA")));
    }
    DWORD was = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &was)) {
        return false;
    }
    *entry = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordedMessageBox));
    VirtualProtect(entry, sizeof *entry, was, &was);
    return true;
}

std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> guard(lock);
    return boxes;
}

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> guard(lock);
    boxes.clear();
}

}  // namespace ostra::standin
