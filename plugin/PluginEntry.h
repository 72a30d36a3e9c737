// The module's entry points for the host, found by name. The host calls them on its [main
// thread]; what they return (texts, the class descriptor) stays the module's.
#pragma once

#include "host/PluginBase.h"
#include "platform/ui/WinTypes.h"

#if defined(_WIN32)
#define OSTRA_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define OSTRA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ostra::plugin {

// The host interface version the module is built for: 13000 in the upper 16 bits, 35 in the
// next 8, 0 in the lowest.
constexpr unsigned long kPluginHostVersion = 0x32C82300UL;

}  // namespace ostra::plugin

OSTRA_PLUGIN_EXPORT const char* LibDescription();
OSTRA_PLUGIN_EXPORT int LibNumberClasses();
// The class descriptor for index 0; null for every other index.
OSTRA_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i);
OSTRA_PLUGIN_EXPORT unsigned long LibVersion();
OSTRA_PLUGIN_EXPORT int CanAutoDefer();

// The loader's notifications: keeps the module's handle, and initialises the common controls
// on the first one; on the module's unloading, tells the platform layer (see platform/Thread.h).
// It waits for nothing. Always answers success. Called on the loader's thread, under its lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The module's instance handle, kept for loading the panel's dialog template.
extern HINSTANCE ModuleInstance;
