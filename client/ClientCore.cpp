#include "client/ClientCore.h"

#include <cstring>

// The frame records start with every pointer empty; no socket, thread or event is made here.
ClientCore::ClientCore() : descriptions(nullptr), madeDescriptions(nullptr) {
    std::memset(&serverDescription, 0, sizeof serverDescription);
    std::memset(&streamFrame, 0, sizeof streamFrame);
    std::memset(&requestedFrame, 0, sizeof requestedFrame);
}

// Threads and sockets go first: no listener or lookup may touch the records being released.
ClientCore::~ClientCore() {
    StopListening();
    ReleaseSocketLibrary();
    ReleaseRecords();
}
