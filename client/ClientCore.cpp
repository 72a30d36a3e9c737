#include "client/ClientCore.h"

#include <cstring>

// The frame records start with every pointer empty; no socket, thread or event is made here.
ClientCore::ClientCore() : descriptions(nullptr), madeDescriptions(nullptr) {
    std::memset(&serverDescription, 0, sizeof serverDescription);
    std::memset(&streamFrame, 0, sizeof streamFrame);
    std::memset(&requestedFrame, 0, sizeof requestedFrame);
}

ClientCore::~ClientCore() {
    ReleaseRecords();
}
