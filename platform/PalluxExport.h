// Export declarations of the module's public classes and C functions.
//
// Code built into the module (OSTRAMOCAP_BUILDING) exports them; a program that links the
// module imports them; a program of this tree that links the module's code in itself
// (OSTRAMOCAP_STATIC, set by the build) does neither. On ELF the module is built with hidden
// visibility, so only what is marked here leaves it. Installed beside the client headers; it
// compiles as C and as C++.
#pragma once

#if defined(_WIN32)
#if defined(OSTRAMOCAP_BUILDING)
#define OSTRA_API __declspec(dllexport)
#elif defined(OSTRAMOCAP_STATIC)
#define OSTRA_API
#else
#define OSTRA_API __declspec(dllimport)
#endif
#else
#define OSTRA_API __attribute__((visibility("default")))
#endif

// The calling convention of the C functions and of every callback they take: cdecl, the one
// that compilers and languages on 32-bit Windows share. Elsewhere there is only one.
#if defined(_WIN32)
#define OSTRA_CDECL __cdecl
#else
#define OSTRA_CDECL
#endif
