// Export declarations of the host layer. The stand-in host is a shared library of its own
// (OstraStandin.dll on Windows) that ostra-host links and the module finds loaded; the real
// host provides these itself.
//
// OSTRA_HOST_API marks the host's classes, OSTRA_HOST_FUNCTION the functions that the host's
// library implements. The module reaches those late, so that it loads and streams in a process
// without the host (plugin/HostPresence.h): on Windows through functions of its own that call
// the host's by address once its library is found loaded (plugin/HostCallsWin32.cpp);
// elsewhere its references to them are weak, null where no host library was loaded before it.
// A program that links the module's code in itself (OSTRAMOCAP_STATIC) reaches the host as
// the module does: it carries the module's own functions for the host's.
//
// On Windows every binary carries the compiler's unwinder statically, and an unwinder knows
// only its own binary's frames: a host fault thrown in OstraStandin.dll cannot reach a handler
// in another binary. The tests that raise host faults on purpose skip there and say so.
#pragma once

#if defined(_WIN32)
#if defined(OSTRA_HOST_BUILDING)
#define OSTRA_HOST_API __declspec(dllexport)
#else
#define OSTRA_HOST_API __declspec(dllimport)
#endif
#if (defined(OSTRAMOCAP_BUILDING) || defined(OSTRAMOCAP_STATIC)) && !defined(OSTRA_HOST_BUILDING)
#define OSTRA_HOST_FUNCTION
#else
#define OSTRA_HOST_FUNCTION OSTRA_HOST_API
#endif
#else
#define OSTRA_HOST_API __attribute__((visibility("default")))
#if (defined(OSTRAMOCAP_BUILDING) || defined(OSTRAMOCAP_STATIC)) && !defined(OSTRA_HOST_BUILDING)
#define OSTRA_HOST_FUNCTION __attribute__((visibility("default"), weak))
#else
#define OSTRA_HOST_FUNCTION OSTRA_HOST_API
#endif
#endif
