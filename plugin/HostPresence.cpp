// The host's presence, and what the plug-in says without it. On Windows the module reaches the
// host through functions of its own (plugin/HostCallsWin32.cpp), which also tell whether it is
// there. Elsewhere the module's references to the host are weak, and the host is there when they
// are all resolved, which they are when its library was loaded before the module.
#include "plugin/HostPresence.h"

#include <atomic>
#include <cstdio>

#include "host/AnimateMode.h"
#include "host/CustomControls.h"
#include "platform/ui/WinUser.h"

#if defined(_WIN32)

const char* const kNoHostMessage =
    "OstraMoCap: the host is not loaded in this process (OstraStandin.dll), so the plug-in "
    "cannot open its panel. The streaming client (PalluxClient, PalluxC.h) needs no host.";

#else

const char* const kNoHostMessage =
    "OstraMoCap: the host is not loaded in this process (libOstraStandin.so), so the plug-in "
    "cannot open its panel. The streaming client (PalluxClient, PalluxC.h) needs no host.";

namespace {

template <class... F>
bool AllResolved(F*... functions) {
    return ((functions != nullptr) && ...);
}

}  // namespace

bool HostPresent() {
    // Every free function of the host and its window system that the module calls; the value
    // types' members come from the same library.
    return AllResolved(&AnimateOn, &SuspendAnimate, &ResumeAnimate, &GetICustEdit,
                       &ReleaseICustEdit, &GetISpinner, &ReleaseISpinner, &CenterWindow,
                       &CreateDialogParamA, &DestroyWindow, &GetDlgItem, &GetParent, &ShowWindow,
                       &EnableWindow, &SetDlgItemTextA, &CheckDlgButton, &IsDlgButtonChecked,
                       &SendMessageA, &SendDlgItemMessageA, &PostMessageA, &SetTimer, &KillTimer,
                       &MessageBoxA, &GetActiveWindow, &SetActiveWindow, &InitCommonControls,
                       &GetModuleHandleExA);
}

#endif

void ReportNoHost() {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        std::fprintf(stderr, "%s\n", kNoHostMessage);
        std::fflush(stderr);
    }
}
