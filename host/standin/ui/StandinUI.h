// What the stand-in host offers beyond the Win32 calls: acting as the user on controls,
// reading them, running the message loop, and reading the message boxes shown. Tests and the
// stand-in host's script runner use these; the module does not. All of it runs on the
// user-interface thread (WinUser.h).
//
// On Windows the same face acts on the system's own windows with the messages a user's actions
// produce (host/standin/ui/win32/); what only the stand-in window system can do is marked so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UiExport.h"
#include "platform/ui/WinUser.h"

namespace ostra::standin {

#if !defined(_WIN32)
// Messages can wait in the posted queue up to this number; PostMessageA fails beyond it.
constexpr std::size_t kPostedQueueCapacity = 10000;

// The screen that top-level windows are placed and centred on.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
#endif

// ---- Acting as the user ----
// Each returns false, and sends nothing, when the control is missing, hidden or disabled
// (or its dialog is), or does not take that action.

// A click: a push button notifies BN_CLICKED; an automatic check box (push-like or not) toggles
// first; an automatic radio button checks itself and unchecks the other visible, enabled
// automatic radio buttons of its group (the run of controls from one WS_GROUP to the next).
OSTRA_UI_API bool Click(HWND dialog, int id);
// Typing replaces the text of an edit control at once and notifies EN_CHANGE once.
OSTRA_UI_API bool Type(HWND dialog, int id, const char* text);
// Choosing an entry of a combo box selects it and notifies CBN_SELCHANGE.
OSTRA_UI_API bool Choose(HWND dialog, int id, int index);
OSTRA_UI_API bool Choose(HWND dialog, int id, const char* entry);
// Turning a spinner by steps (negative turns down), or dragging it to a value; the spinner
// keeps within its limits and notifies its dialog when its value changed.
OSTRA_UI_API bool Spin(HWND dialog, int id, int steps);
OSTRA_UI_API bool SpinTo(HWND dialog, int id, double value);
// The close box of a window (WM_CLOSE): a dialog turns it into the IDCANCEL command.
OSTRA_UI_API bool Close(HWND window);

// ---- Reading ----
// The text of a control; for a combo box, its selected entry ("" when none).
OSTRA_UI_API std::string Text(HWND dialog, int id);
OSTRA_UI_API bool Checked(HWND dialog, int id);
// Shown: the control and its dialog are visible. Enabled: the control itself is enabled.
OSTRA_UI_API bool Shown(HWND dialog, int id);
OSTRA_UI_API bool Enabled(HWND dialog, int id);
OSTRA_UI_API std::vector<std::string> Entries(HWND dialog, int id);
OSTRA_UI_API int Selection(HWND dialog, int id);
// The tooltip of a control while it is turned on, else "".
OSTRA_UI_API std::string Tooltip(HWND dialog, int id);

// ---- Tooltips (set by the host's custom controls) ----
OSTRA_UI_API void SetTooltip(HWND control, bool on, const char* text);

// ---- The message loop and the clock ----
// The stand-in's clock in milliseconds. It starts driven: time moves only through RunFor, so
// tests are exact. On the real clock it follows the steady system clock. Windows has only
// the real clock: there UseRealClock does nothing and UsingRealClock is always true.
OSTRA_UI_API void UseRealClock(bool real);
OSTRA_UI_API bool UsingRealClock();
OSTRA_UI_API std::int64_t Now();
// Dispatches the posted messages and the timers that are due now, until none is left;
// answers how many it dispatched. A quit request stays queued for GetMessageA.
OSTRA_UI_API int PumpMessages();
// Lets `ms` milliseconds pass with the message loop running all along: every timer due in
// that time fires at its time, in time order, and posted messages are dispatched in between.
// On the driven clock this returns at once; on the real clock it waits. It returns early when
// a quit has been requested.
OSTRA_UI_API void RunFor(std::int64_t ms);
OSTRA_UI_API bool QuitRequested();
#if !defined(_WIN32)
OSTRA_UI_API std::size_t PostedCount();
// The interval of a window's timer, 0 when it has none with that id.
OSTRA_UI_API UINT TimerInterval(HWND window, UINT_PTR id);
#endif

// ---- Message boxes ----
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string title;
    UINT style;
};
OSTRA_UI_API std::vector<MessageBoxRecord> MessageBoxes();
// The first button of a box of that style: the answer the host gives for the user.
constexpr int FirstButtonOf(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
    }
}
OSTRA_UI_API void ClearMessageBoxes();
#if defined(_WIN32)
// Records, from now on, every MessageBoxA call that the module makes (through its import of
// it), and answers each shown box with its first button, as the stand-in window system does.
// False when the module does not import MessageBoxA.
OSTRA_UI_API bool RecordMessageBoxesOf(HMODULE module);
#endif

// ---- Windows ----
// A plain top-level window, for instance the host's main window; it is activated.
OSTRA_UI_API HWND CreateTopWindow(const char* caption, RECT rect);
#if !defined(_WIN32)
// Builds a dialog from resource-script text, as CreateDialogParamA does from a module.
OSTRA_UI_API HWND CreateDialogFromScript(const char* script, LPCSTR templateName, HWND parent,
                                         DLGPROC dialogProc, LPARAM initParam);
// How many times InitCommonControls was called.
OSTRA_UI_API int CommonControlsInitCount();
// Why the last dialog creation or template lookup failed.
OSTRA_UI_API std::string LastError();
#endif
// Destroys every window and forgets timers, posted messages, message boxes and the clock;
// registered window classes and embedded resource scripts stay. On Windows: every top-level
// window of this thread, the message boxes and a quit seen.
OSTRA_UI_API void Reset();

// ---- Input messages to registered control classes ----
// A registered class answers these with nonzero when it takes the action.
constexpr UINT UIM_TYPE = 0x7E01;     // lParam: const char* text
constexpr UINT UIM_SPIN = 0x7E02;     // wParam: steps, as a signed int
constexpr UINT UIM_SPIN_TO = 0x7E03;  // lParam: const double* value

}  // namespace ostra::standin
