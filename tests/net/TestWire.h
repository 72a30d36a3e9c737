// A small encoder of Pallux datagrams for tests, written from the wire layout alone (not from
// the client's code): little-endian numbers, packed fields, texts ended by one NUL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/UdpPeer.h"

namespace testwire {

using nettest::Bytes;

enum : uint16_t {
    kPing = 0,
    kPingReply = 1,
    kTextRequest = 2,
    kTextReply = 3,
    kModelDefinitionRequest = 4,
    kModelDefinition = 5,
    kFrameRequest = 6,
    kFrameOfData = 7,
    kMessageString = 8,
    kUnrecognizedRequest = 100,
};

class Writer {
public:
    Writer& I32(int32_t v);
    Writer& U32(uint32_t v);
    Writer& F32(float v);
    Writer& Text(const std::string& text);  // the text and its NUL
    Writer& Raw(const Bytes& bytes);
    Writer& Zeros(size_t count);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Header (command, nDataBytes = payload size unless given) and payload.
Bytes Datagram(uint16_t command, const Bytes& payload);
Bytes DatagramClaiming(uint16_t command, uint16_t nDataBytes, const Bytes& payload);

// A PLX_PING_REPLY (or PLX_PING) datagram: 256-byte name, version, protocol version.
Bytes PeerDatagram(uint16_t command, const std::string& appName, const uint8_t version[4],
                   const uint8_t protocol[4]);

struct Body {
    int32_t id;
    float x, y, z;
    float qx, qy, qz, qw;
    int markers;  // markers of the body, laid out as (i, i, i) positions
};

struct Frame {
    int32_t number = 0;
    std::vector<Body> bodies;
    std::vector<std::vector<Body>> skeletons;  // skeleton i has identifier i + 1
    int labeledMarkers = 0;
    uint32_t timecode = 0;
    uint32_t subframe = 0;
};

// A frame payload as a server of protocol major.minor sends it: no marker sets, no loose
// markers.
Bytes FramePayload(const Frame& frame, int major, int minor);

// A model definition of one rigid body ("Body<id>") per id and, from major 2 on, names.
Bytes ModelDefinitionPayload(const std::vector<int>& rigidBodyIds, int major);

}  // namespace testwire
