// Export declarations of the host layer. On Linux the stand-in host is a shared library of
// its own that the module and ostra-host both link; on Windows the real host provides these.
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
