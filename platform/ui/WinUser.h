// The Win32 user-interface calls that the panel is written against, with the standard message
// numbers, notification codes, styles and values. On Windows this is the system's own
// windows.h and commctrl.h. Elsewhere the stand-in host implements them: its in-process
// window-system stand-in (host/standin/ui/posix/), one per process, shared by the module, the
// host program and the tests through the stand-in host's shared library.
//
// Stand-in rules that differ from a full window system:
//  - There is one user-interface thread: the thread that creates windows and runs the message
//    loop. Only PostMessageA, IsWindow and MessageBoxA may be called from other threads.
//  - The posted-message queue has a fixed capacity (ostra::standin::kPostedQueueCapacity);
//    posting never allocates, and posting to a full queue fails.
//  - Timers run from the stand-in's clock, which tests drive (StandinUI.h).
//  - MessageBoxA does not wait for anyone: it records the box and answers with its first button.
//  - Dialog templates come from resource scripts embedded in a module at build time
//    (cmake/OstraEmbed.cmake); CreateDialogParamA reads them from the module's handle.
#pragma once

#include "platform/ui/WinTypes.h"

#if defined(_WIN32)

#include <commctrl.h>

#else

#include "platform/ui/UiExport.h"

// ---- Messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
// Ends the message loop: GetMessageA returns 0 when it retrieves this message, so a loop that
// tests the return value never dispatches it to a window procedure.
#define WM_QUIT 0x0012
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
// Numbers from here to 0x7FFF belong to the window class that defines them, so the same number can
// mean different things to two classes. Messages private to the application start at WM_APP
// instead.
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- Buttons ----
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// The button kinds are values, not flags, and share bits: BS_AUTO3STATE (6) contains the bit of
// BS_CHECKBOX (2). Mask the style with BS_TYPEMASK and compare for equality.
#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
#define BS_CHECKBOX 0x00000002
#define BS_AUTOCHECKBOX 0x00000003
#define BS_RADIOBUTTON 0x00000004
#define BS_3STATE 0x00000005
#define BS_AUTO3STATE 0x00000006
#define BS_GROUPBOX 0x00000007
#define BS_USERBUTTON 0x00000008
#define BS_AUTORADIOBUTTON 0x00000009
#define BS_PUSHBOX 0x0000000A
#define BS_OWNERDRAW 0x0000000B
// Style 0x50010003 & 0x0F gives 3, BS_AUTOCHECKBOX; the visible, child and tab-stop bits drop out.
#define BS_TYPEMASK 0x0000000F
#define BS_LEFTTEXT 0x00000020
#define BS_TEXT 0x00000000
#define BS_ICON 0x00000040
#define BS_BITMAP 0x00000080
#define BS_LEFT 0x00000100
#define BS_RIGHT 0x00000200
// Both side bits together, 0x100 | 0x200, so a test for BS_LEFT alone also succeeds on a centred
// button. BS_VCENTER is built the same way from top and bottom.
#define BS_CENTER 0x00000300
#define BS_TOP 0x00000400
#define BS_BOTTOM 0x00000800
#define BS_VCENTER 0x00000C00
#define BS_PUSHLIKE 0x00001000
#define BS_MULTILINE 0x00002000
#define BS_NOTIFY 0x00004000
#define BS_FLAT 0x00008000

// ---- Edit controls ----
#define EN_CHANGE 0x0300
#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_UPPERCASE 0x0008
#define ES_LOWERCASE 0x0010
#define ES_PASSWORD 0x0020
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_NOHIDESEL 0x0100
#define ES_OEMCONVERT 0x0400
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000
#define ES_NUMBER 0x2000

// ---- Combo boxes ----
#define CBN_SELCHANGE 1
// Arrives as a signed LRESULT. Check for it before using a CB_GETCURSEL result as an index:
// converted to an unsigned type, it becomes a huge number.
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// The message carries no buffer size, so the receiver cannot cut the text to fit. Size the buffer
// from CB_GETLBTEXTLEN plus one for the terminating zero: a 5-character item needs 6 bytes.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_FINDSTRINGEXACT 0x0158
#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind must be compared as a whole two-bit value: (style
// & 3) == 3 for a list without an edit field.
#define CBS_DROPDOWNLIST 0x0003
#define CBS_OWNERDRAWFIXED 0x0010
#define CBS_OWNERDRAWVARIABLE 0x0020
#define CBS_AUTOHSCROLL 0x0040
#define CBS_OEMCONVERT 0x0080
#define CBS_SORT 0x0100
#define CBS_HASSTRINGS 0x0200
#define CBS_NOINTEGRALHEIGHT 0x0400
#define CBS_DISABLENOSCROLL 0x0800
#define CBS_UPPERCASE 0x2000
#define CBS_LOWERCASE 0x4000

// ---- Static controls ----
#define SS_LEFT 0x00000000
#define SS_CENTER 0x00000001
#define SS_RIGHT 0x00000002
#define SS_ICON 0x00000003
#define SS_SIMPLE 0x0000000B
#define SS_LEFTNOWORDWRAP 0x0000000C
#define SS_ETCHEDHORZ 0x00000010
#define SS_NOPREFIX 0x00000080
#define SS_NOTIFY 0x00000100
#define SS_CENTERIMAGE 0x00000200
#define SS_SUNKEN 0x00001000

// ---- Window styles ----
#define WS_OVERLAPPED 0x00000000
// The top bit makes this literal unsigned. A style held in a LONG is negative when the bit is set,
// so test it with a mask rather than by ordering.
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE 0x01000000
// Two bits in one, WS_BORDER | WS_DLGFRAME. A window with only a border has a nonzero style &
// WS_CAPTION; a real caption needs (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. The window decides the
// reading: group and tab stop for a control, caption buttons for a framed window.
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
// Comes to 0x00CF0000: caption 0xC00000, system menu 0x80000, thick frame 0x40000, and the two
// boxes 0x20000 and 0x10000. WS_OVERLAPPED adds nothing, being zero.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// Extended styles live in a word of their own, read with GWL_EXSTYLE. Their bits mean something
// else in the ordinary style: 0x00040000 is WS_EX_APPWINDOW here and WS_THICKFRAME there.
#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_TOOLWINDOW 0x00000080
#define WS_EX_WINDOWEDGE 0x00000100
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_CONTEXTHELP 0x00000400
#define WS_EX_STATICEDGE 0x00020000
#define WS_EX_APPWINDOW 0x00040000

// ---- Dialog styles ----
#define DS_ABSALIGN 0x0001
#define DS_SYSMODAL 0x0002
#define DS_3DLOOK 0x0004
#define DS_FIXEDSYS 0x0008
#define DS_NOFAILCREATE 0x0010
#define DS_LOCALEDIT 0x0020
// The low 16 style bits are read by window class: 0x0040 is DS_SETFONT on a dialog, BS_ICON on a
// button and ES_AUTOVSCROLL on an edit control.
#define DS_SETFONT 0x0040
#define DS_MODALFRAME 0x0080
#define DS_NOIDLEMSG 0x0100
#define DS_SETFOREGROUND 0x0200
#define DS_CONTROL 0x0400
#define DS_CENTER 0x0800
#define DS_CENTERMOUSE 0x1000
#define DS_CONTEXTHELP 0x2000
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// ---- Dialog and message-box results ----
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---- Message boxes ----
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000
// The button set and the icon are numbers packed into separate nibbles. MB_YESNO | MB_ICONWARNING
// is 0x34: this mask yields 4 and MB_ICONMASK yields 0x30. Testing icon bits singly would fail,
// since 0x30 also contains MB_ICONHAND and MB_ICONQUESTION.
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0

// ---- ShowWindow ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// ---- Message loop, window data, relations, metrics, timers, modules ----
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Negative indices name the window's built-in fields; indices from zero up are byte offsets into
// its extra bytes, as the DWLP_ values below are.
#define GWLP_WNDPROC (-4)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// A dialog procedure's return value mostly says only whether it handled the message; a result
// meant for the sender is stored in this slot before returning nonzero.
#define DWLP_MSGRESULT 0
// Offsets follow the pointer size: 0, 8 and 16 for the three slots on a 64-bit build, 0, 4 and 8
// on a 32-bit one. The casts keep them the int that the index parameters take.
#define DWLP_DLGPROC (static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(void*)))

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
// Makes the name argument of GetModuleHandleExA an address inside the wanted module, cast to
// LPCSTR. Without this flag the same pointer would be read as a string.
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

typedef WORD ATOM;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Must cover every non-negative index used with SetWindowLongPtrA: one pointer at offset 0
    // needs 8 bytes on a 64-bit build.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height precedes width and y precedes x, the reverse of MoveWindow's parameters, so access
    // these members by name rather than by position.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

extern "C" {

// ---- Dialogs and windows ----
OSTRA_UI_API HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                            DLGPROC dialogProc, LPARAM initParam);
OSTRA_UI_API BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
OSTRA_UI_API BOOL WINAPI DestroyWindow(HWND window);
OSTRA_UI_API BOOL WINAPI IsWindow(HWND window);
OSTRA_UI_API HWND WINAPI GetDlgItem(HWND dialog, int id);
OSTRA_UI_API int WINAPI GetDlgCtrlID(HWND control);
OSTRA_UI_API HWND WINAPI GetParent(HWND window);
OSTRA_UI_API HWND WINAPI GetWindow(HWND window, UINT relation);
OSTRA_UI_API HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
OSTRA_UI_API int WINAPI GetClassNameA(HWND window, LPSTR name, int size);
OSTRA_UI_API ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
OSTRA_UI_API LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns 32 bits, enough for styles and ids. Pointers such as GWLP_USERDATA need
// GetWindowLongPtrA, or a 64-bit build loses their upper half.
OSTRA_UI_API LONG WINAPI GetWindowLongA(HWND window, int index);
OSTRA_UI_API LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
OSTRA_UI_API LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

// ---- State and texts ----
OSTRA_UI_API BOOL WINAPI ShowWindow(HWND window, int command);
OSTRA_UI_API BOOL WINAPI IsWindowVisible(HWND window);
OSTRA_UI_API BOOL WINAPI EnableWindow(HWND window, BOOL enable);
OSTRA_UI_API BOOL WINAPI IsWindowEnabled(HWND window);
OSTRA_UI_API BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
// The size counts the terminating zero, so a text of length 5 needs 6.
OSTRA_UI_API int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
OSTRA_UI_API int WINAPI GetWindowTextLengthA(HWND window);
OSTRA_UI_API BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
OSTRA_UI_API UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

// ---- Buttons ----
OSTRA_UI_API BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
OSTRA_UI_API UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
OSTRA_UI_API BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// ---- Messages ----
OSTRA_UI_API LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
OSTRA_UI_API LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                                LPARAM lParam);
// Returns before the message is handled, so anything lParam points to must outlive the call. When
// it returns zero nothing was queued, and the sender still has to release what it meant to hand
// over.
OSTRA_UI_API BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
OSTRA_UI_API void WINAPI PostQuitMessage(int exitCode);
OSTRA_UI_API BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
OSTRA_UI_API BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last,
                                      UINT removeFlags);
OSTRA_UI_API BOOL WINAPI TranslateMessage(const MSG* message);
OSTRA_UI_API LRESULT WINAPI DispatchMessageA(const MSG* message);
// A nonzero result means the message has been processed already; passing it on to TranslateMessage
// and DispatchMessageA would handle it twice.
OSTRA_UI_API BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message);

// ---- Timers ----
OSTRA_UI_API UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
OSTRA_UI_API BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// ---- Message boxes, activation, geometry ----
OSTRA_UI_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
OSTRA_UI_API HWND WINAPI GetActiveWindow(void);
OSTRA_UI_API HWND WINAPI SetActiveWindow(HWND window);
OSTRA_UI_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
OSTRA_UI_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// A child's x and y are relative to its parent's client area, whereas GetWindowRect reports screen
// coordinates; feeding one straight into the other shifts the child by the parent's position.
OSTRA_UI_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
OSTRA_UI_API int WINAPI GetSystemMetrics(int index);

// ---- Common controls and modules ----
OSTRA_UI_API void WINAPI InitCommonControls(void);
OSTRA_UI_API HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
OSTRA_UI_API BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress,
                                            HMODULE* module);

}  // extern "C"

#endif
