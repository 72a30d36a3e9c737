/* The stream that the C programs of these tests receive, whatever way they reach the C
 * interface (linked, or found by name in a module loaded by path): start a client, wait for
 * kWanted frames, stop it, and judge what arrived. It uses nothing of the C library, since one
 * of them (msvc_client.c) runs without one. Each program includes it once.
 *
 * A program's arguments end in MODE COMMAND_PORT DATA_PORT GROUP APP (MODE 0 multicast,
 * 1 unicast; APP the server's application name that the frames must come from). */
#pragma once

#include "PalluxC.h"

enum { kWanted = 20, kStreamArguments = 5 };

/* The functions of the C interface that the stream needs, and the program's own pause. */
typedef struct {
    PalluxClientHandle*(OSTRA_CDECL* create)(int connectionType);
    void(OSTRA_CDECL* destroy)(PalluxClientHandle* client);
    int(OSTRA_CDECL* initialize)(PalluxClientHandle* client, const char* myAddress,
                                 const char* serverAddress, int commandPort, int dataPort);
    int(OSTRA_CDECL* uninitialize)(PalluxClientHandle* client);
    void(OSTRA_CDECL* setMulticastAddress)(PalluxClientHandle* client, const char* address);
    int(OSTRA_CDECL* setDataCallback)(PalluxClientHandle* client, PalluxDataCallback callback,
                                      void* user);
    int(OSTRA_CDECL* getServerDescription)(PalluxClientHandle* client,
                                           sServerDescription* description);
    void (*pause)(int milliseconds);
} StreamCalls;

/* How a stream went: the program's exit status (2 is its own, for wrong arguments). */
typedef enum {
    kStreamed = 0,
    kNotCreated = 3,
    kNotStarted = 4,
    kTooFewFrames = 5,
    kOutOfOrder = 6,
    kOtherServer = 7
} StreamOutcome;

typedef struct {
    int frames; /* written by the listener thread, read by the main thread: atomically */
    int lastNumber;
    int outOfOrder;
    sServerDescription server;
} StreamCount;

static void OSTRA_CDECL StreamOnFrame(sFrameOfMocapData* frame, void* user) {
    StreamCount* c = (StreamCount*)user;
    if (frame->frameNumber <= c->lastNumber)
        ++c->outOfOrder;
    c->lastNumber = frame->frameNumber;
    __atomic_add_fetch(&c->frames, 1, __ATOMIC_RELEASE);
}

static int StreamNumber(const char* text) {
    int n = 0;
    while (*text >= '0' && *text <= '9')
        n = n * 10 + (*text++ - '0');
    return n;
}

static int StreamSame(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

/* Receives from the server that args (MODE COMMAND_PORT DATA_PORT GROUP APP) name, on the
 * loopback, and fills count; the client is gone when it returns. */
static StreamOutcome Stream(const StreamCalls* calls, char** args, StreamCount* count) {
    PalluxClientHandle* client = calls->create(StreamNumber(args[0]));
    int waited;
    count->frames = 0;
    count->lastNumber = -1;
    count->outOfOrder = 0;
    count->server.hostApp[0] = '\0';
    if (client == 0)
        return kNotCreated;
    calls->setMulticastAddress(client, args[3]);
    if (calls->setDataCallback(client, StreamOnFrame, count) != 0 ||
        calls->initialize(client, "127.0.0.1", "127.0.0.1", StreamNumber(args[1]),
                          StreamNumber(args[2])) != 0) {
        calls->destroy(client);
        return kNotStarted;
    }
    for (waited = 0; waited < 10000; waited += 20) {
        if (__atomic_load_n(&count->frames, __ATOMIC_ACQUIRE) >= kWanted)
            break;
        calls->pause(20);
    }
    calls->getServerDescription(client, &count->server);
    calls->uninitialize(client);
    calls->destroy(client); /* the listeners have ended: count is this thread's alone now */
    if (count->frames < kWanted)
        return kTooFewFrames;
    if (count->outOfOrder != 0)
        return kOutOfOrder;
    return StreamSame(count->server.hostApp, args[4]) ? kStreamed : kOtherServer;
}
