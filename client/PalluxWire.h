// The Pallux wire protocol: endpoints, the datagram, the message identifiers, the peer
// identity, the version rule, and the datagrams that the client itself sends.
//
// Every datagram is a 4-byte header (Command, nDataBytes; unsigned 16-bit little-endian)
// followed by nDataBytes of payload. Payload numbers are little-endian, fields are packed
// without gaps, a text ends with one NUL. The records hold the wire's little-endian values
// as they stand, so the module is built for little-endian machines only.
#pragma once

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The Pallux records keep wire values as they stand: little-endian machines only."
#endif

namespace ostra::client {

// Endpoints and sizes.
constexpr unsigned short kDefaultCommandPort = 1510;  // server's command port
constexpr unsigned short kDefaultDataPort = 1511;     // multicast data port
constexpr const char* kDefaultMulticastGroup = "239.255.42.99";
constexpr int kDatagramHeaderBytes = 4;
constexpr int kMaxPayloadBytes = 100000;  // payload area of one sDatagram
constexpr int kMaxDatagramBytes = kDatagramHeaderBytes + kMaxPayloadBytes;
constexpr int kMaxWireText = 65534;  // longest text a payload can carry (nDataBytes is 16-bit)

}  // namespace ostra::client

// Message identifiers (sDatagram::Command).
enum {
    PLX_PING = 0,                      // client to server, sPeerIdentity
    PLX_PING_REPLY = 1,                // server to client, sPeerIdentity
    PLX_TEXT_REQUEST = 2,              // client to server, text
    PLX_TEXT_REPLY = 3,                // server to client, opaque bytes
    PLX_MODEL_DEFINITION_REQUEST = 4,  // client to server, no payload
    PLX_MODEL_DEFINITION = 5,          // server to client, model definitions
    PLX_FRAME_REQUEST = 6,             // client to server, no payload
    PLX_FRAME_OF_DATA = 7,             // server to client, one frame
    PLX_MESSAGESTRING = 8,             // both directions, text
    PLX_UNRECOGNIZED_REQUEST = 100,    // server to client, payload not read
};

// One datagram as it travels: each receive takes a whole datagram into one of these.
struct sDatagram {
    uint16_t Command;     // message identifier
    uint16_t nDataBytes;  // payload bytes that follow the header
    char payload[ostra::client::kMaxPayloadBytes];
};
static_assert(sizeof(sDatagram) == ostra::client::kMaxDatagramBytes,
              "sDatagram is the header and payload only");

// Payload of PLX_PING and PLX_PING_REPLY: 264 bytes.
struct sPeerIdentity {
    char appName[256];                 // fixed text of 256
    unsigned char appVersion[4];       // major, minor, build, revision
    unsigned char protocolVersion[4];  // the protocol the sender speaks
};
static_assert(sizeof(sPeerIdentity) == 264, "sPeerIdentity is laid out as on the wire");

namespace ostra::client {

constexpr const char* kClientAppName = "PalluxLib";  // appName of the client's ping

// Which parts of a payload a server of this protocol version sends. Only the major and
// minor bytes count; until a ping reply is accepted the version is 0.0.
struct PalluxProtocol {
    unsigned char major;
    unsigned char minor;

    // Rigid-body definition names; the per-marker values and extra value of rigid bodies.
    constexpr bool HasRigidBodyExtras() const { return major >= 2; }
    // The skeleton section of a frame: 2.1 and later.
    constexpr bool HasSkeletons() const { return major > 2 || (major == 2 && minor >= 1); }
    // The labeled-marker section of a frame: 2.3 and later.
    constexpr bool HasLabeledMarkers() const { return major > 2 || (major == 2 && minor >= 3); }
};

// The client's own datagrams. Each fills `datagram` and returns the number of bytes to
// send (4 + nDataBytes). The text builders return 0 and leave the datagram alone when the
// text is null or longer than kMaxWireText: nothing is sent truncated.
int BuildPing(sDatagram& datagram, const unsigned char libraryVersion[4]);
int BuildTextRequest(sDatagram& datagram, const char* text);
int BuildModelDefinitionRequest(sDatagram& datagram);
int BuildFrameRequest(sDatagram& datagram);
int BuildMessageString(sDatagram& datagram, const char* text);

// The payload length to decode a received datagram with: the header's nDataBytes, but
// never more than what arrived after the header (receivedBytes is recvfrom's result).
int ReceivedPayloadBytes(const sDatagram& datagram, int receivedBytes);

// Reads a peer identity from a received payload. False when fewer than 264 payload bytes
// arrived. The application name always ends with a NUL inside its field.
bool ReadPeerIdentity(const sDatagram& datagram, int payloadBytes, sPeerIdentity& identity);

}  // namespace ostra::client
