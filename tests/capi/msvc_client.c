/* A C program of an MSVC-style tool chain: compiled by clang for the MSVC target and linked by
 * lld-link against the installed OstraMoCap.lib, as a program built with MSVC would be. This
 * machine has no MSVC headers or C run time, so the program stands alone: its own entry
 * point, the few kernel32 functions it needs declared here, and from the module's headers
 * PalluxC.h, which needs only the compiler's own stdint.h.
 *   msvc_client MODE COMMAND_PORT DATA_PORT GROUP APP   (MODE 0 multicast, 1 unicast)
 * It receives frames from a capture server through the C interface and exits with 0 when at
 * least 20 arrived in order from APP. */
#include "PalluxC.h"

__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

enum { kWanted = 20, kMaxWords = 8 };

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

/* Splits the command line in place at spaces; the program's own name may be quoted. */
static int Words(char* line, char** words) {
    int n = 0;
    while (*line && n < kMaxWords) {
        char end = ' ';
        while (*line == ' ')
            ++line;
        if (*line == '"') {
            end = '"';
            ++line;
        }
        if (!*line)
            break;
        words[n++] = line;
        while (*line && *line != end)
            ++line;
        if (*line)
            *line++ = '\0';
    }
    return n;
}

static int Number(const char* text) {
    int n = 0;
    while (*text >= '0' && *text <= '9')
        n = n * 10 + (*text++ - '0');
    return n;
}

static int Same(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

static unsigned int Run(void) {
    char* words[kMaxWords];
    const int n = Words(GetCommandLineA(), words);
    Count count = {0, -1, 0};
    sServerDescription server;
    PalluxClientHandle* client;
    int waited, frames;
    if (n != 6)
        return 2;
    client = PalluxClient_Create(Number(words[1]));
    if (client == 0)
        return 3;
    PalluxClient_SetMulticastAddress(client, words[4]);
    if (PalluxClient_SetDataCallback(client, OnFrame, &count) != 0 ||
        PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", Number(words[2]),
                                Number(words[3])) != 0)
        return 4;
    for (waited = 0; waited < 10000; waited += 20) {
        if (__atomic_load_n(&count.frames, __ATOMIC_ACQUIRE) >= kWanted)
            break;
        Sleep(20);
    }
    server.hostApp[0] = '\0';
    PalluxClient_GetServerDescription(client, &server);
    PalluxClient_Uninitialize(client);
    PalluxClient_Destroy(client); /* the listeners have ended: count is this thread's now */
    frames = count.frames;
    if (frames < kWanted)
        return 5;
    if (count.outOfOrder != 0)
        return 6;
    return Same(server.hostApp, words[5]) ? 0 : 7;
}

void __cdecl Start(void) {
    ExitProcess(Run());
}
