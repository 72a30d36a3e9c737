// Export declarations of the host layer. The stand-in host is a shared library of its own that
// the module and ostra-host both link (OstraStandin.dll on Windows); the real host provides
// these itself.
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
#else
#define OSTRA_HOST_API __attribute__((visibility("default")))
#endif
