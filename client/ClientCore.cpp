#include "client/ClientCore.h"

#include "client/Decoders.h"

#include <cstdio>
#include <cstring>

using namespace ostra::client;

// The frame records start with every pointer empty; no socket, thread or event is made here.
ClientCore::ClientCore() : descriptions(nullptr) {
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

int ClientCore::DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame) {
    return ostra::client::DecodeFrame(DecodingProtocol(), payload, nDataBytes, frame);
}

int ClientCore::DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet) {
    return ostra::client::DecodeMarkerSet(pos, end, markerSet);
}

int ClientCore::DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body) {
    return ostra::client::DecodeRigidBody(DecodingProtocol(), pos, end, body);
}

sDataDescriptions* ClientCore::DecodeDataDescriptions(const char* payload, int nDataBytes) {
    return madeDescriptions_.Keep(
        ostra::client::DecodeDataDescriptions(DecodingProtocol(), payload, nDataBytes));
}

int ClientCore::DecodeRigidBodyDef(const char*& pos, const char* end, sRigidBodyDef& def) {
    return ostra::client::DecodeRigidBodyDef(DecodingProtocol(), pos, end, def);
}

void ClientCore::ClearFrame(sFrameOfMocapData& frame) {
    ostra::client::ClearFrame(frame);
}

PalluxProtocol ClientCore::DecodingProtocol() const {
    // The command listener stores a ping reply's version while the data listener decodes:
    // one atomic load, no lock on the stream's way. An engine that never started (a decoder
    // of recorded payloads) has no listener: its description is all there is.
    if (!liveVersion_.load(std::memory_order_acquire))
        return PalluxProtocol{serverDescription.protocolVer[0], serverDescription.protocolVer[1]};
    const unsigned version = decodingProtocol_.load(std::memory_order_acquire);
    return PalluxProtocol{static_cast<unsigned char>(version >> 8),
                          static_cast<unsigned char>(version & 0xFF)};
}

void ClientCore::SetDecodingProtocol(const unsigned char version[4]) {
    std::memcpy(serverDescription.protocolVer, version, 4);
    decodingProtocol_.store(static_cast<unsigned>(version[0]) << 8 | version[1],
                            std::memory_order_release);
}

// Releases the arrays of both frame records and every descriptions record made.
void ClientCore::ReleaseRecords() {
    ClearFrame(streamFrame);
    ClearFrame(requestedFrame);
    madeDescriptions_.ReleaseAll();
    descriptions = nullptr;
}

void ClientCore::DiscardNewestDescriptions(sDataDescriptions* record) {
    madeDescriptions_.DiscardNewest(record);
}
