/* A C program of an MSVC-style tool chain: compiled by clang for the MSVC target and linked by
 * lld-link against the installed OstraMoCap.lib, as a program built with MSVC would be. This
 * machine has no MSVC headers or C run time, so the program stands alone: its own entry
 * point, the few kernel32 functions it needs declared here, and from the module's headers
 * PalluxC.h, which needs only the compiler's own stdint.h (capi_stream.h, the stream it shares
 * with capi_loader.c, uses no C library either).
 *   msvc_client MODE COMMAND_PORT DATA_PORT GROUP APP   (MODE 0 multicast, 1 unicast)
 * It receives frames from a capture server through the C interface and exits with 0 when at
 * least 20 arrived in order from APP. */
#include "capi_stream.h"

__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

enum { kMaxWords = 8 };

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

static void Pause(int milliseconds) {
    Sleep((unsigned long)milliseconds);
}

static unsigned int Run(void) {
    char* words[kMaxWords];
    const int n = Words(GetCommandLineA(), words);
    StreamCalls calls; /* filled at run time from the import table: an initializer would take
                        * the linker's stubs, and copy itself with the C library's memcpy */
    StreamCount count;
    calls.create = PalluxClient_Create;
    calls.destroy = PalluxClient_Destroy;
    calls.initialize = PalluxClient_Initialize;
    calls.uninitialize = PalluxClient_Uninitialize;
    calls.setMulticastAddress = PalluxClient_SetMulticastAddress;
    calls.setDataCallback = PalluxClient_SetDataCallback;
    calls.getServerDescription = PalluxClient_GetServerDescription;
    calls.pause = Pause;
    if (n != 1 + kStreamArguments)
        return 2;
    return (unsigned int)Stream(&calls, words + 1, &count);
}

void __cdecl Start(void) {
    ExitProcess(Run());
}
