// The network tests' side of the one wire encoder (tests/client/WireWriter.h): datagrams as the
// UDP peers send them, and a plain model of frames and model definitions for servers that the
// tests play themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/UdpPeer.h"
#include "tests/client/WireWriter.h"

namespace testwire {

using nettest::Bytes;
using ostra::client::kFrameOfData;
using ostra::client::kFrameRequest;
using ostra::client::kMessageString;
using ostra::client::kModelDefinition;
using ostra::client::kModelDefinitionRequest;
using ostra::client::kPing;
using ostra::client::kPingReply;
using ostra::client::kTextReply;
using ostra::client::kTextRequest;
using ostra::client::kUnrecognizedRequest;

// The bytes of the one encoder as the UDP peers send them.
Bytes ToBytes(const std::vector<char>& chars);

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
