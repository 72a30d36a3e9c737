// Export declaration of the window-system calls where the stand-in host implements them. The
// stand-in is built into the stand-in host's shared library (OstraStandin), so it exports under
// the host's switch, OSTRA_HOST_BUILDING; the macro lives here because the platform layer
// includes nothing from the layers above it. In the module (OSTRAMOCAP_BUILDING) the calls are
// weak references, as the host's own functions are (host/HostExport.h): the module loads where
// no host is, and the plug-in finds them null there (plugin/HostPresence.h); so are they in a
// program that links the module's code in itself (OSTRAMOCAP_STATIC).
#pragma once

#if defined(_WIN32)
#if defined(OSTRA_HOST_BUILDING)
#define OSTRA_UI_API __declspec(dllexport)
#else
#define OSTRA_UI_API __declspec(dllimport)
#endif
#elif (defined(OSTRAMOCAP_BUILDING) || defined(OSTRAMOCAP_STATIC)) && !defined(OSTRA_HOST_BUILDING)
#define OSTRA_UI_API __attribute__((visibility("default"), weak))
#else
#define OSTRA_UI_API __attribute__((visibility("default")))
#endif
