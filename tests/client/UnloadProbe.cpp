// A small module that uses the client as a program linking libOstraMoCap would, for a test
// that loads and unloads it (and with it the client module) by path. C entry points only.
#include <chrono>
#include <cstdio>
#include <thread>

#include "client/PalluxClient.h"

namespace {

PalluxClient* client = nullptr;

long long MillisecondsOf(void (*step)()) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

// A new client of `mode` that initialises and waits up to 2 s for the server's ping reply:
// 0 when it arrived.
extern "C" __attribute__((visibility("default"))) int ProbeConnect(int mode, const char* local,
                                                                   const char* server,
                                                                   int commandPort) {
    delete client;
    client = new PalluxClient(mode);
    char localText[16];
    char serverText[16];
    std::snprintf(localText, sizeof localText, "%s", local);
    std::snprintf(serverText, sizeof serverText, "%s", server);
    if (client->Initialize(localText, serverText, commandPort, 0) != 0)
        return 3;
    for (int i = 0; i < 200; ++i) {
        sServerDescription description = {};
        if (client->GetServerDescription(&description) == 0 && description.connected)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 1;
}

// The host name the client knows ("" while its lookup runs).
extern "C" __attribute__((visibility("default"))) void ProbeHostName(char* name, int size) {
    sServerDescription description = {};
    if (client != nullptr)
        client->GetServerDescription(&description);
    std::snprintf(name, static_cast<size_t>(size), "%s", description.hostName);
}

// Milliseconds that Uninitialize takes.
extern "C" __attribute__((visibility("default"))) long long ProbeUninitialize() {
    return MillisecondsOf([] { client->Uninitialize(); });
}

// Milliseconds that destroying the client takes (initialised or not).
extern "C" __attribute__((visibility("default"))) long long ProbeDestroy() {
    return MillisecondsOf([] {
        delete client;
        client = nullptr;
    });
}
