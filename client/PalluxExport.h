// Export declarations of the module's public classes.
//
// Code built into the module (OSTRAMOCAP_BUILDING) exports them; a program that links the
// module imports them. On ELF the module is built with hidden visibility, so only what is
// marked here leaves it.
#pragma once

#if defined(_WIN32)
#if defined(OSTRAMOCAP_BUILDING)
#define OSTRA_API __declspec(dllexport)
#else
#define OSTRA_API __declspec(dllimport)
#endif
#else
#define OSTRA_API __attribute__((visibility("default")))
#endif
