/* A C program that loads the module by path at run time, as a program of any language that
 * calls C does, with nothing beside it: it finds the C interface by name, receives frames from
 * a capture server, and asks the plug-in's entry points what the module is.
 *   capi_loader MODULE MODE COMMAND_PORT DATA_PORT GROUP APP   (MODE 0 multicast, 1 unicast)
 * PalluxC.h gives the types only; this program links nothing of the module. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include "PalluxC.h"

#include <stdio.h>
#include <stdlib.h>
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

typedef PalluxClientHandle*(OSTRA_CDECL* CreateFn)(int);
typedef void(OSTRA_CDECL* DestroyFn)(PalluxClientHandle*);
typedef int(OSTRA_CDECL* InitializeFn)(PalluxClientHandle*, const char*, const char*, int, int);
typedef int(OSTRA_CDECL* UninitializeFn)(PalluxClientHandle*);
typedef void(OSTRA_CDECL* SetMulticastAddressFn)(PalluxClientHandle*, const char*);
typedef int(OSTRA_CDECL* SetDataCallbackFn)(PalluxClientHandle*, PalluxDataCallback, void*);
typedef int(OSTRA_CDECL* GetServerDescriptionFn)(PalluxClientHandle*, sServerDescription*);
typedef const char* (*LibDescriptionFn)(void);

static const int kWanted = 20;

typedef struct {
    int frames; /* written by the listener thread, read by the main thread: atomically */
    int lastNumber;
    int outOfOrder;
} Count;

static void OSTRA_CDECL OnFrame(sFrameOfMocapData* frame, void* user) {
    Count* c = (Count*)user;
    if (frame->frameNumber <= c->lastNumber)
        ++c->outOfOrder;
    c->lastNumber = frame->frameNumber;
    __atomic_add_fetch(&c->frames, 1, __ATOMIC_RELEASE);
}

int main(int argc, char** argv) {
    Module module;
    CreateFn create;
    DestroyFn destroy;
    InitializeFn initialize;
    UninitializeFn uninitialize;
    SetDataCallbackFn setDataCallback;
    SetMulticastAddressFn setMulticastAddress;
    GetServerDescriptionFn getServer;
    LibDescriptionFn libDescription;
    PalluxClientHandle* client;
    sServerDescription server;
    Count count = {0, -1, 0};
    int waited, frames;
    if (argc != 7) {
        fprintf(stderr, "usage: capi_loader MODULE MODE COMMAND_PORT DATA_PORT GROUP APP\n");
        return 2;
    }
    module = Load(argv[1]);
    if (module == NULL) {
        SayWhyNot();
        return 1;
    }
    create = (CreateFn)Find(module, "PalluxClient_Create");
    destroy = (DestroyFn)Find(module, "PalluxClient_Destroy");
    initialize = (InitializeFn)Find(module, "PalluxClient_Initialize");
    uninitialize = (UninitializeFn)Find(module, "PalluxClient_Uninitialize");
    setDataCallback = (SetDataCallbackFn)Find(module, "PalluxClient_SetDataCallback");
    setMulticastAddress = (SetMulticastAddressFn)Find(module, "PalluxClient_SetMulticastAddress");
    getServer = (GetServerDescriptionFn)Find(module, "PalluxClient_GetServerDescription");
    libDescription = (LibDescriptionFn)Find(module, "LibDescription");
    if (!create || !destroy || !initialize || !uninitialize || !setDataCallback ||
        !setMulticastAddress || !getServer || !libDescription) {
        fprintf(stderr, "the module lacks a function of its C interface or its entry points\n");
        return 1;
    }
    printf("module: %s\n", libDescription());

    client = create(atoi(argv[2]));
    if (client != NULL)
        setMulticastAddress(client, argv[5]);
    if (client == NULL || setDataCallback(client, OnFrame, &count) != 0 ||
        initialize(client, "127.0.0.1", "127.0.0.1", atoi(argv[3]), atoi(argv[4])) != 0) {
        fprintf(stderr, "the client did not start\n");
        return 1;
    }
    for (waited = 0; waited < 10000; waited += 20) {
        if (__atomic_load_n(&count.frames, __ATOMIC_ACQUIRE) >= kWanted)
            break;
        Pause(20);
    }
    memset(&server, 0, sizeof server);
    getServer(client, &server);
    uninitialize(client);
    destroy(client); /* the listeners have ended: count is this thread's alone now */
    frames = count.frames;
    printf("server: %s, frames: %d, out of order: %d\n", server.hostApp, frames, count.outOfOrder);
    if (Unload(module) != 0) {
        fprintf(stderr, "the module did not unload\n");
        return 1;
    }
    if (frames < kWanted || strcmp(server.hostApp, argv[6]) != 0 || count.outOfOrder != 0) {
        fprintf(stderr, "wanted %d frames in order from %s\n", kWanted, argv[6]);
        return 1;
    }
    return 0;
}
