// Where the counts of a frame payload stand, found by walking a payload that was not made
// here (a recorded one), so that the --malformed fault can make one of them lie in a replay
// as it does in a frame of the simulator's own.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimProtocol.h"

namespace ostra::sim {

// Every count field of the frame payload in payload order, with the limits EncodeFrame notes.
// False (counts cleared) when the payload does not hold a whole frame under `version`.
bool FindFrameCounts(const uint8_t* payload, size_t bytes, ProtocolVersion version,
                     std::vector<CountField>& counts);

}  // namespace ostra::sim
