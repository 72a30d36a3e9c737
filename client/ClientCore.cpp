#include "client/ClientCore.h"

#include <cstdio>
#include <cstring>

#include "client/Decoders.h"

using namespace ostra::client;

// The frame records start with every pointer empty; no socket, thread or event is made here.
ClientCore::ClientCore(bool streamOnCommandSocket)
    : descriptions(nullptr),
      streamOnCommandSocket_(streamOnCommandSocket),
      transport_({this, &ClientCore::OnCommandListenerStart, &ClientCore::OnCommandDatagram,
                  &ClientCore::OnDataDatagram}),
      replies_(&ClientCore::SendRequest, this) {
    std::memset(&streamFrame, 0, sizeof streamFrame);
    // The lookup's result arrives on its own thread, with the lookup's lock held.
    hostLookup_.reset(new HostNameLookup([this](const char* name) {
        if (name == nullptr)
            return;
        session_.SetHostName(name);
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
    return replies_.Descriptions().Keep(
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
    // the session's view, read without a lock.
    return session_.View().protocol;
}

// Releases the arrays of both frame records and every descriptions record made.
void ClientCore::ReleaseRecords() {
    ClearFrame(streamFrame);
    replies_.ReleaseRecords();
    descriptions = nullptr;
}

int ClientCore::SendRequest(void* engine, const sDatagram& datagram) {
    return static_cast<ClientCore*>(engine)->SendDatagram(datagram);
}
