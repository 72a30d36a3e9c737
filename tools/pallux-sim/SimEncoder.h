// Encodes the server's payloads byte for byte as the wire format lays them out, under the
// protocol version the server speaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimProtocol.h"

namespace ostra::sim {

struct Version4 {
    uint8_t major = 0, minor = 0, build = 0, revision = 0;
};

// Where a frame payload holds a count, so that a fault can make it lie. `limit` is the most a
// client accepts, or -1 where the protocol sets none.
struct CountField {
    size_t offset;
    int32_t actual;
    int32_t limit;
};

// The frame payload; with `counts`, also every count field in payload order.
std::vector<uint8_t> EncodeFrame(const FrameSample& frame, ProtocolVersion version,
                                 std::vector<CountField>* counts = nullptr);
std::vector<uint8_t> EncodeModelDefinition(const ModelDef& model, ProtocolVersion version);
// sPeerIdentity: 256-byte name, application version, protocol version.
std::vector<uint8_t> EncodePeerIdentity(const std::string& appName, Version4 appVersion,
                                        Version4 protocolVersion);

// Header and payload. The payload must fit the 16-bit length field.
std::vector<uint8_t> MakeDatagram(uint16_t command, const std::vector<uint8_t>& payload);

}  // namespace ostra::sim
