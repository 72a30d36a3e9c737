// The module's registration: its entry points, the loader entry, and the two global objects
// that carry the utility class.
#include "platform/Thread.h"
#include "plugin/CMAXPlugin.h"
#include "plugin/CMAXPluginClassDesc.h"
#include "plugin/HostPresence.h"
#include "plugin/PanelTexts.h"
#include "plugin/PluginEntry.h"
#include "plugin/Recording.h"

using namespace ostra::plugin;

HINSTANCE ModuleInstance = nullptr;

namespace {
// True until the common controls have been initialised.
bool CommonControlsPending = true;
}  // namespace

// The recording first: the utility object ends a recording when it closes its panel at unload,
// so the recording must still be there then.
namespace ostra::plugin {
CRecording Recording;
}  // namespace ostra::plugin
// The utility object before the descriptor, so that it is destroyed after it: unloading
// destroys the descriptor, then the utility object with what it still owns.
CMAXPlugin ThePlugin;
CMAXPluginClassDesc TheClassDesc;

void* CMAXPluginClassDesc::Create(BOOL /*loading*/) {
    return &ThePlugin;
}

const char* CMAXPluginClassDesc::ClassName() {
    return kPluginName;
}

const char* LibDescription() {
    return kPluginName;
}

int LibNumberClasses() {
    return 1;
}

ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &TheClassDesc : nullptr;
}

unsigned long LibVersion() {
    return kPluginHostVersion;
}

int CanAutoDefer() {
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_DETACH) {
        // The static objects go next, under the loader lock: the engines' threads are ended
        // without waiting for their exit from now on.
        ostra::NoteModuleUnloading();
        return TRUE;
    }
    ModuleInstance = instance;
    if (CommonControlsPending) {
        CommonControlsPending = false;
#if defined(_WIN32)
        // Registers the common control classes; it loads nothing and waits for nothing, as
        // the loader's notification requires.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
#else
        InitCommonControls();
#endif
    }
    return TRUE;
}

#if !defined(_WIN32)
// The loader of this system calls no entry point; this runs as the module is loaded and makes
// the same call with the module's own handle.
__attribute__((constructor)) static void OnModuleLoad() {
    if (!HostPresent()) {
        return;  // loaded as a streaming client alone: there are no window calls to make
    }
    HMODULE self = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ModuleInstance), &self);
    DllMain(self, DLL_PROCESS_ATTACH, nullptr);
}
#endif
