// How many bytes a frame took on the wire, from its record and the server's protocol version.
#pragma once

#include <cstdint>

#include "client/PalluxRecords.h"

namespace ostra::listen {

// The datagram's length, header included. Names longer than a record holds count as cut.
int64_t FrameWireBytes(const sFrameOfMocapData& frame, int major, int minor);

}  // namespace ostra::listen
