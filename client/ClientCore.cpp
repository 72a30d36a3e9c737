#include "client/ClientCore.h"

#include <cstdio>
#include <cstring>

using namespace ostra::client;

// The frame records start with every pointer empty; no socket, thread or event is made here.
ClientCore::ClientCore() : descriptions(nullptr), madeDescriptions_(nullptr) {
    std::memset(&serverDescription, 0, sizeof serverDescription);
    std::memset(&streamFrame, 0, sizeof streamFrame);
    std::memset(&requestedFrame, 0, sizeof requestedFrame);
    // The lookup's result arrives on its own thread, with the lookup's lock held.
    hostLookup_.reset(new HostNameLookup([this](const char* name) {
        if (name == nullptr)
            return;
        std::lock_guard<std::mutex> lock(stateLock_);
        std::snprintf(serverDescription.hostName, sizeof serverDescription.hostName, "%s", name);
    }));
}

// Threads and sockets go first: the command listener starts lookups (a ping reply may be
// arriving), and no listener may touch the records being released. A lookup still running
// no longer writes here once it is told so.
ClientCore::~ClientCore() {
    StopListening();
    hostLookup_.reset();
    ReleaseSocketLibrary();
    ReleaseRecords();
}
