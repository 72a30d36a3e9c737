// The host's functions as the module calls them on Windows: functions of the module's own that
// call the host's by address. The module imports nothing from the host's library, so it loads
// where the library is missing; the addresses are taken from the library once the host has
// loaded it, and the plug-in checks HostPresent() before its first call (plugin/HostPresence.h).
#include <windows.h>

#include <atomic>
#include <mutex>

#include "host/AnimateMode.h"
#include "host/CustomControls.h"
#include "plugin/HostPresence.h"

namespace {

constexpr const char* kHostLibrary = "OstraStandin.dll";

// The host's functions, found by the names its library exports them under (this compiler's
// names for them: the stand-in host is built by the same compiler).
struct HostCalls {
    decltype(&::AnimateOn) animateOn;
    decltype(&::SuspendAnimate) suspendAnimate;
    decltype(&::ResumeAnimate) resumeAnimate;
    decltype(&::GetICustEdit) getICustEdit;
    decltype(&::ReleaseICustEdit) releaseICustEdit;
    decltype(&::GetISpinner) getISpinner;
    decltype(&::ReleaseISpinner) releaseISpinner;
    decltype(&::CenterWindow) centerWindow;
};

template <class F>
bool Find(HMODULE library, const char* name, F* out) {
    const FARPROC address = GetProcAddress(library, name);
    *out = reinterpret_cast<F>(reinterpret_cast<void*>(address));
    return address != nullptr;
}

// Null until the host's library is loaded with every function; then found once, for good (the
// host unloads its library only after its plug-ins).
const HostCalls* Calls() {
    static std::atomic<const HostCalls*> found{nullptr};
    if (const HostCalls* c = found.load(std::memory_order_acquire)) {
        return c;
    }
    static std::mutex lock;
    static HostCalls calls;  // written once, under the lock, before `found` points to it
    const std::lock_guard<std::mutex> guard(lock);
    if (const HostCalls* c = found.load(std::memory_order_acquire)) {
        return c;
    }
    const HMODULE library = GetModuleHandleA(kHostLibrary);
    if (library == nullptr ||
        !(Find(library, "_Z9AnimateOnv", &calls.animateOn) &&
          Find(library, "_Z14SuspendAnimatev", &calls.suspendAnimate) &&
          Find(library, "_Z13ResumeAnimatev", &calls.resumeAnimate) &&
          Find(library, "_Z12GetICustEditP6HWND__", &calls.getICustEdit) &&
          Find(library, "_Z16ReleaseICustEditP9ICustEdit", &calls.releaseICustEdit) &&
          Find(library, "_Z11GetISpinnerP6HWND__", &calls.getISpinner) &&
          Find(library, "_Z15ReleaseISpinnerP15ISpinnerControl", &calls.releaseISpinner) &&
          Find(library, "_Z12CenterWindowP6HWND__S0_", &calls.centerWindow))) {
        return nullptr;
    }
    found.store(&calls, std::memory_order_release);
    return &calls;
}

}  // namespace

bool HostPresent() {
    return Calls() != nullptr;
}

// Without the host each does nothing and answers "none": the plug-in makes none of these calls
// then, and a call made all the same must not jump to nowhere.
void AnimateOn() {
    if (const HostCalls* c = Calls()) {
        c->animateOn();
    }
}

void SuspendAnimate() {
    if (const HostCalls* c = Calls()) {
        c->suspendAnimate();
    }
}

void ResumeAnimate() {
    if (const HostCalls* c = Calls()) {
        c->resumeAnimate();
    }
}

ICustEdit* GetICustEdit(HWND control) {
    const HostCalls* c = Calls();
    return c ? c->getICustEdit(control) : nullptr;
}

void ReleaseICustEdit(ICustEdit* edit) {
    if (const HostCalls* c = Calls()) {
        c->releaseICustEdit(edit);
    }
}

ISpinnerControl* GetISpinner(HWND control) {
    const HostCalls* c = Calls();
    return c ? c->getISpinner(control) : nullptr;
}

void ReleaseISpinner(ISpinnerControl* spinner) {
    if (const HostCalls* c = Calls()) {
        c->releaseISpinner(spinner);
    }
}

BOOL CenterWindow(HWND window, HWND parent) {
    const HostCalls* c = Calls();
    return c ? c->centerWindow(window, parent) : FALSE;
}
