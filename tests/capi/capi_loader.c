/* A C program that loads the module by path at run time, as a program of any language that
 * calls C does, with nothing beside it: it finds the C interface by name, receives frames from
 * a capture server, and asks the plug-in's entry points what the module is.
 *   capi_loader MODULE MODE COMMAND_PORT DATA_PORT GROUP APP   (MODE 0 multicast, 1 unicast)
 * PalluxC.h gives the types only; this program links nothing of the module. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include "capi_stream.h"

#include <stdio.h>
#include <string.h>

/* Any function, as the loader hands it out; the caller gives it its type. */
typedef void (*AnyFunction)(void);

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Module;
static Module Load(const char* path) {
    return LoadLibraryA(path);
}
static AnyFunction Find(Module m, const char* name) {
    return (AnyFunction)GetProcAddress(m, name);
}
static int Unload(Module m) {
    return FreeLibrary(m) ? 0 : 1;
}
static void SayWhyNot(void) {
    fprintf(stderr, "LoadLibrary failed: error %lu\n", (unsigned long)GetLastError());
}
static void Pause(int ms) {
    Sleep((DWORD)ms);
}
#else
#include <dlfcn.h>
#include <time.h>
typedef void* Module;
static Module Load(const char* path) {
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static AnyFunction Find(Module m, const char* name) {
    void* address = dlsym(m, name);
    AnyFunction f;
    memcpy(&f, &address, sizeof f); /* as POSIX has it: an object pointer holds a function */
    return f;
}
static int Unload(Module m) {
    return dlclose(m);
}
static void SayWhyNot(void) {
    fprintf(stderr, "dlopen failed: %s\n", dlerror());
}
static void Pause(int ms) {
    struct timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&t, NULL);
}
#endif

typedef const char* (*LibDescriptionFn)(void);

/* Finds the function name in module and stores it in field, a pointer to a function of its
 * own type; every function pointer has the same form on the systems this runs on. */
static int FindInto(Module module, const char* name, void* field) {
    AnyFunction f = Find(module, name);
    if (f == NULL) {
        fprintf(stderr, "the module lacks %s\n", name);
        return 0;
    }
    memcpy(field, &f, sizeof f);
    return 1;
}

int main(int argc, char** argv) {
    Module module;
    StreamCalls calls;
    LibDescriptionFn libDescription;
    StreamCount count;
    StreamOutcome outcome;
    if (argc != 2 + kStreamArguments) {
        fprintf(stderr, "usage: capi_loader MODULE MODE COMMAND_PORT DATA_PORT GROUP APP\n");
        return 2;
    }
    module = Load(argv[1]);
    if (module == NULL) {
        SayWhyNot();
        return 1;
    }
    if (!FindInto(module, "PalluxClient_Create", &calls.create) ||
        !FindInto(module, "PalluxClient_Destroy", &calls.destroy) ||
        !FindInto(module, "PalluxClient_Initialize", &calls.initialize) ||
        !FindInto(module, "PalluxClient_Uninitialize", &calls.uninitialize) ||
        !FindInto(module, "PalluxClient_SetDataCallback", &calls.setDataCallback) ||
        !FindInto(module, "PalluxClient_SetMulticastAddress", &calls.setMulticastAddress) ||
        !FindInto(module, "PalluxClient_GetServerDescription", &calls.getServerDescription) ||
        !FindInto(module, "LibDescription", &libDescription))
        return 1;
    calls.pause = Pause;
    printf("module: %s\n", libDescription());

    outcome = Stream(&calls, argv + 2, &count);
    if (outcome == kNotCreated || outcome == kNotStarted) {
        fprintf(stderr, "the client did not start\n");
        return 1;
    }
    printf("server: %s, frames: %d, out of order: %d\n", count.server.hostApp, count.frames,
           count.outOfOrder);
    if (Unload(module) != 0) {
        fprintf(stderr, "the module did not unload\n");
        return 1;
    }
    if (outcome != kStreamed) {
        fprintf(stderr, "wanted %d frames in order from %s\n", kWanted, argv[6]);
        return 1;
    }
    return 0;
}
