// The simulator's own account of its stream, for checking a client against what was really
// sent: one JSON line per datagram put on the wire, in the order sent, then one line with the
// totals.
//
//   {"index":12,"frame":12,"malformed":false,"timecode":16777216,"subframe":1,"markerSets":2,
//    "looseMarkers":3,"rigidBodies":1,"skeletons":1,"labeledMarkers":4,
//    "firstRigidBody":{"id":1,"position":[..],"orientation":[..]}}
//   {"done":{"framesGenerated":..,"framesSent":..,"dropped":..,"duplicated":..,
//    "reordered":..,"malformed":..,"restarts":..,"sendFailures":..}}
//
// `index` counts the stream's frames from 0 whatever their frame numbers; a malformed datagram
// is marked "malformed":true with the frame it was made from. Counts are those the protocol
// version sends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimProtocol.h"

namespace ostra::sim {

struct SimCounters;

class SimAccount {
public:
    SimAccount() = default;
    ~SimAccount();
    SimAccount(const SimAccount&) = delete;
    SimAccount& operator=(const SimAccount&) = delete;

    // Creates or empties the file. False with a one-line error.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }

    // One datagram sent, carrying this frame (or a malformed version of it).
    void Sent(int64_t index, int32_t frameNumber, bool malformed, const FrameSample& frame,
              ProtocolVersion v);
    // The totals, and the file is closed.
    void Close(const SimCounters& totals);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace ostra::sim
