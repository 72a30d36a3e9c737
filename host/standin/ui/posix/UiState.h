// The stand-in's one window system per process: windows, classes, timers, the clock and the
// posted-message queue. Everything but the queue, the live-handle set, the message-box records
// and the common-controls count belongs to the user-interface thread and is used without a
// lock; those are shared with other threads under `lock`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"

namespace ostra::standin::detail {

enum class Kind { TopLevel, Dialog, Static, Button, Edit, ComboBox, ListBox, Registered };

struct Window {
    HWND handle = nullptr;
    Kind kind = Kind::TopLevel;
    std::string className;
    HWND parent = nullptr;  // a control's dialog; a top-level window's owner
    bool isChild = false;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    RECT rect{};                 // a control's in its dialog's client area; else the screen's
    std::vector<HWND> children;  // in template (tab) order
    bool destroying = false;

    UINT check = BST_UNCHECKED;      // buttons
    std::vector<std::string> items;  // combo boxes
    int selection = -1;

    DLGPROC dialogProc = nullptr;  // dialogs
    LONG_PTR dialogUser = 0;
    LONG_PTR messageResult = 0;
    bool ended = false;
    INT_PTR endResult = 0;

    WNDPROC windowProc = nullptr;  // registered classes
    LONG_PTR userData = 0;

    bool tooltipOn = false;
    std::string tooltip;
};

using WindowPtr = std::shared_ptr<Window>;

struct RegisteredClass {
    std::string name;
    WNDPROC proc;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    std::int64_t due;
    std::uint64_t order;  // ties of due timers go by when they were set
    TIMERPROC proc;
};

struct State {
    // ---- User-interface thread ----
    std::map<HWND, WindowPtr> windows;  // by handle; handles grow, so this is creation order
    std::uintptr_t nextHandle = 0x10000;
    HWND active = nullptr;
    std::map<std::string, RegisteredClass> classes;  // by upper-case name
    std::vector<Timer> timers;
    std::uint64_t timerOrder = 0;
    UINT_PTR nextThreadTimer = 0x7FFF;
    bool realClock = false;
    std::int64_t drivenNow = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    std::string lastError;

    // ---- Shared with other threads, under `lock` ----
    std::mutex lock;
    std::condition_variable posted;
    std::unordered_set<HWND> live;
    MSG queue[kPostedQueueCapacity];
    std::size_t head = 0;
    std::size_t count = 0;
    bool quit = false;
    int quitCode = 0;
    std::vector<MessageBoxRecord> boxes;
    int commonControlsInits = 0;
};

State& Ui();

// The window behind a handle, or null.
WindowPtr Find(HWND handle);
// A new window, registered as live.
WindowPtr NewWindow(Kind kind, const std::string& className);
// Delivers a message to a window's procedure or built-in behaviour, at once.
LRESULT Deliver(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam);
// Built-in behaviour of the standard controls; `handled` false leaves the rest to the default.
LRESULT ControlMessage(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam,
                       bool* handled);
// Tells a control's dialog of a notification with WM_COMMAND.
void Notify(const WindowPtr& control, WORD code);
// WM_GETTEXT's copy: at most size - 1 characters and a terminating zero.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer);
// Text messages and WM_CLOSE as DefWindowProcA does them.
LRESULT DefaultMessage(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam);
// Removes a window's timers.
void DropTimers(HWND window);
// Forgets every timer, posted message and quit request.
void ClearQueue();
// Converts dialog units of the template font to pixels.
int DialogUnitsX(int units);
int DialogUnitsY(int units);
std::string UpperCase(std::string s);

}  // namespace ostra::standin::detail
