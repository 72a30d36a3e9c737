// The server's view of the protocol: sizes it keeps to, and the version rule that decides
// which parts of a payload it includes. Message identifiers, ports and the group are the
// protocol's own (client/PalluxWire.h).
#pragma once

#include "client/PalluxRecords.h"  // what a client can hold: kMaxSkeletons, ...
#include "client/PalluxWire.h"

namespace ostra::sim {

constexpr int kPeerIdentityBytes = 264;
// One IPv4 UDP datagram carries at most 65507 bytes, header included; the receive buffers of
// the protocol hold 100000 payload bytes, so the UDP limit is the one that binds.
constexpr int kMaxUdpDatagram = 65507;
constexpr int kMaxPayload = kMaxUdpDatagram - ostra::client::kDatagramHeaderBytes;
static_assert(kMaxPayload <= ostra::client::kMaxPayloadBytes,
              "a sent payload fits a receive buffer");

struct ProtocolVersion {
    int major = 2;
    int minor = 3;

    bool HasRigidBodyExtras() const { return major >= 2; }
    bool HasRigidBodyDefNames() const { return major >= 2; }
    bool HasSkeletons() const { return major > 2 || (major == 2 && minor >= 1); }
    bool HasLabeledMarkers() const { return major > 2 || (major == 2 && minor >= 3); }
};

}  // namespace ostra::sim
