/*
 * Builds the datagrams the client sends and checks the lengths of those it receives. Each builder
 * fills the caller's buffer and ends in SetHeader, whose result is the byte count to send. For a
 * received datagram, ReceivedPayloadBytes comes first, and its result is the length that
 * ReadPeerIdentity relies on.
 */
#include "client/PalluxWire.h"

#include <cstring>

namespace ostra::client {

namespace {

// payloadBytes must fit 16 bits, or the header would disagree with the returned count. The largest
// text gives exactly 65534 + 1 = 65535.
int SetHeader(sDatagram& datagram, int command, int payloadBytes) {
    datagram.Command = static_cast<uint16_t>(command);
    datagram.nDataBytes = static_cast<uint16_t>(payloadBytes);
    return kDatagramHeaderBytes + payloadBytes;
}

int BuildText(sDatagram& datagram, int command, const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const void* nul = std::memchr(text, '\0', kMaxWireText + 1);
    if (nul == nullptr) {
        return 0;
    }
    const int length = static_cast<int>(static_cast<const char*>(nul) - text);
    // The NUL travels too: "abc" has a payload of 4 and sends 8 bytes, and an empty text sends 5.
    std::memcpy(datagram.payload, text, length + 1);
    return SetHeader(datagram, command, length + 1);
}

}  // namespace

int BuildPing(sDatagram& datagram, const unsigned char libraryVersion[4]) {
    sPeerIdentity identity;
    // The name fills only the start of its 256-byte field; without this the rest would go out as
    // leftover stack bytes.
    std::memset(&identity, 0, sizeof identity);
    std::memcpy(identity.appName, kClientAppName, std::strlen(kClientAppName) + 1);
    std::memcpy(identity.appVersion, libraryVersion, 4);
    std::memcpy(identity.protocolVersion, libraryVersion, 4);
    std::memcpy(datagram.payload, &identity, sizeof identity);
    return SetHeader(datagram, PLX_PING, sizeof identity);
}

int BuildTextRequest(sDatagram& datagram, const char* text) {
    return BuildText(datagram, PLX_TEXT_REQUEST, text);
}

int BuildModelDefinitionRequest(sDatagram& datagram) {
    return SetHeader(datagram, PLX_MODEL_DEFINITION_REQUEST, 0);
}

int BuildFrameRequest(sDatagram& datagram) {
    return SetHeader(datagram, PLX_FRAME_REQUEST, 0);
}

int BuildMessageString(sDatagram& datagram, const char* text) {
    return BuildText(datagram, PLX_MESSAGESTRING, text);
}

int ReceivedPayloadBytes(const sDatagram& datagram, int receivedBytes) {
    const int arrived = receivedBytes - kDatagramHeaderBytes;
    // Covers a failed receive (-1 gives -5) and a bare header, before nDataBytes is read.
    if (arrived <= 0) {
        return 0;
    }
    // A header claiming 300 bytes in a 204-byte datagram yields 200.
    int bytes = datagram.nDataBytes < arrived ? datagram.nDataBytes : arrived;
    return bytes < kMaxPayloadBytes ? bytes : kMaxPayloadBytes;
}

bool ReadPeerIdentity(const sDatagram& datagram, int payloadBytes, sPeerIdentity& identity) {
    // A longer payload is accepted and its tail ignored; a short one leaves identity unchanged.
    if (payloadBytes < static_cast<int>(sizeof identity)) {
        return false;
    }
    std::memcpy(&identity, datagram.payload, sizeof identity);
    identity.appName[sizeof identity.appName - 1] = '\0';
    return true;
}

}  // namespace ostra::client
