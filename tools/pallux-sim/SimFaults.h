// The faults a reliability test asks of the stream: frames dropped, sent twice, sent after
// their successor, or replaced by a malformed datagram. Decisions come from a seeded
// generator, so the same seed gives the same faults on every run and every system.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {

enum class Malformation {
    Truncated,       // fewer bytes than the header's nDataBytes arrive
    LyingDataBytes,  // nDataBytes larger or smaller than the payload sent
    LyingCount,      // one count of the payload out of range or beyond the bytes
};

struct Outgoing {
    std::vector<uint8_t> bytes;
    bool malformed = false;
    int64_t index = -1;  // the stream frame it carries
};

struct FaultTally {
    uint64_t dropped = 0, duplicated = 0, reordered = 0, malformed = 0;
};

class FaultPlan {
public:
    explicit FaultPlan(const SimOptions& options);

    // What to send for one frame (a whole datagram, and where its counts stand), in order.
    // A frame held back for reordering goes out after the next frame.
    void Next(std::vector<uint8_t> datagram, const std::vector<CountField>& counts,
              std::vector<Outgoing>& out, int64_t index = -1);
    // The frame still held back, if any, at the end of the stream.
    void Flush(std::vector<Outgoing>& out);

    const FaultTally& Tally() const { return tally_; }

    // A malformed version of a well-formed frame datagram, with details drawn from `rng`.
    static std::vector<uint8_t> Malform(const std::vector<uint8_t>& datagram,
                                        const std::vector<CountField>& counts, Malformation kind,
                                        std::mt19937& rng);

private:
    double Draw();  // uniform in [0, 1), the same on every standard library

    SimOptions options_;
    std::mt19937 decisions_;
    std::mt19937 details_;  // its own stream, so malformations leave the decisions alone
    bool holding_ = false;
    std::vector<uint8_t> held_;
    int64_t heldIndex_ = -1;
    FaultTally tally_;
};

}  // namespace ostra::sim
