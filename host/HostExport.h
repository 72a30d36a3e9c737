// Export declarations of the host layer. On Linux the stand-in host is a shared library of
// its own that the module and ostra-host both link; on Windows the real host provides these.
//
// Where the stand-in is built for Windows it is a static library (OSTRA_HOST_STATIC): each
// program and the module then hold the host code they use, and a host fault thrown by it stays
// inside the one binary, where the compiler's statically linked unwinder can carry it to its
// handler.
#pragma once

#if defined(OSTRA_HOST_STATIC)
#define OSTRA_HOST_API
#elif defined(_WIN32)
#if defined(OSTRA_HOST_BUILDING)
#define OSTRA_HOST_API __declspec(dllexport)
#else
#define OSTRA_HOST_API __declspec(dllimport)
#endif
#else
#define OSTRA_HOST_API __attribute__((visibility("default")))
#endif
