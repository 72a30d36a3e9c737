/*
 * Decides for each datagram whether it is sent as it is, malformed, dropped, duplicated or held
 * back to arrive late. Next appends the outcome to the caller's list, and a held datagram leaves
 * through Flush once the next frame has been dealt with. At most one is held at a time, so the
 * caller must call Flush after the last frame or a held one is never sent.
 */
#include "tools/pallux-sim/SimFaults.h"

#include "client/PalluxWire.h"

namespace ostra::sim {
namespace {

uint32_t Below(std::mt19937& rng, uint32_t n) {
    // A range of 0 yields 0 instead of a division by zero.
    return n == 0 ? 0 : rng() % n;
}

void PutU16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = static_cast<uint8_t>(v);
    d[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutI32(std::vector<uint8_t>& d, size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) {
        d[at + i] = static_cast<uint8_t>(u >> (8 * i));
    }
}

}  // namespace

// Two generators, so that the varying number of draws spent on malforming does not shift the
// decisions for later frames under the same seed.
FaultPlan::FaultPlan(const SimOptions& options)
    : options_(options), decisions_(options.seed), details_(options.seed ^ 0x9E3779B9u) {}

double FaultPlan::Draw() {
    // Dividing by 2^32 keeps the result below 1, so a rate of 1 always hits and a rate of 0 never
    // does.
    return decisions_() / 4294967296.0;
}

void FaultPlan::Next(std::vector<uint8_t> datagram, const std::vector<CountField>& counts,
                     std::vector<Outgoing>& out, int64_t index) {
    // Four draws for every frame, whichever faults are asked for.
    const bool malformed = Draw() < options_.malformed;
    const bool drop = Draw() < options_.drop;
    const bool duplicate = Draw() < options_.duplicate;
    const bool reorder = Draw() < options_.reorder;

    // The faults exclude each other in this order, except that a duplicate can go with a reorder:
    // a malformed frame is neither dropped nor doubled.
    if (malformed) {
        auto kind = static_cast<Malformation>(Below(details_, 3));
        out.push_back({Malform(datagram, counts, kind, details_), true, index});
        ++tally_.malformed;
    } else if (drop) {
        // Nothing is sent for this frame, but the Flush below still releases a held one.
        ++tally_.dropped;
    } else if (reorder && !holding_) {
        held_ = std::move(datagram);
        heldIndex_ = index;
        holding_ = true;
        ++tally_.reordered;
        if (duplicate) {
            ++tally_.duplicated;
            out.push_back({held_, false, index});
        }
        // Returns before Flush, which would send the held frame at once. If 5 is held and 6 goes
        // out normally, the order is 6, 5.
        return;
    } else {
        if (duplicate) {
            ++tally_.duplicated;
            out.push_back({datagram, false, index});
        }
        out.push_back({std::move(datagram), false, index});
    }
    Flush(out);
}

void FaultPlan::Flush(std::vector<Outgoing>& out) {
    if (holding_) {
        out.push_back({std::move(held_), false, heldIndex_});
        held_.clear();
        holding_ = false;
    }
}

std::vector<uint8_t> FaultPlan::Malform(const std::vector<uint8_t>& datagram,
                                        const std::vector<CountField>& counts, Malformation kind,
                                        std::mt19937& rng) {
    std::vector<uint8_t> d = datagram;
    const size_t payload = d.size() - client::kDatagramHeaderBytes;
    if (kind == Malformation::LyingCount && counts.empty()) {
        kind = Malformation::LyingDataBytes;  // a replayed frame whose counts were not found
    }
    switch (kind) {
        // For a 20-byte datagram the new size is 1 to 19.
        case Malformation::Truncated:
            // Anything from a bare byte to one byte short; the header still promises all.
            d.resize(1 + Below(rng, static_cast<uint32_t>(d.size() - 1)));
            break;
        case Malformation::LyingDataBytes:
            // Understates or overstates the length, half the time each; 0xFFFF leaves no room to
            // overstate. With a payload of 100 the lie is 0 to 99 or 101 to 65535.
            if (Below(rng, 2) == 0 || payload == 0xFFFF) {
                PutU16(d, 2, Below(rng, static_cast<uint32_t>(payload)));
            } else {
                PutU16(d, 2, payload + 1 + Below(rng, static_cast<uint32_t>(0xFFFF - payload)));
            }
            break;
        case Malformation::LyingCount: {
            const CountField& c = counts[Below(rng, static_cast<uint32_t>(counts.size()))];
            // For a count of 3 with a limit of 10 the choices are -1, the largest int32_t, 4 to
            // 53, and 11.
            int32_t lies[4] = {-1, 0x7FFFFFFF, c.actual + 1 + static_cast<int32_t>(Below(rng, 50)),
                               c.limit >= 0 ? c.limit + 1 : 0x10000000};
            // Count offsets start at the payload, so the header size is added.
            PutI32(d, client::kDatagramHeaderBytes + c.offset, lies[Below(rng, 4)]);
            break;
        }
    }
    return d;
}

}  // namespace ostra::sim
