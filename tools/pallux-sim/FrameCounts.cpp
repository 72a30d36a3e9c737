/*
 * Walks an encoded frame from its first byte to its trailer and notes each count field it passes.
 * FindFrameCounts drives a Walk cursor whose steps return false when the bytes run out, so the &&
 * chains stop at the first misfit. The steps mirror the order in EncodeFrame: a field added there
 * needs a step here, or the offsets after it are wrong.
 */
#include "tools/pallux-sim/FrameCounts.h"

#include <cstring>

namespace ostra::sim {

namespace {

// A cursor that refuses to move past the payload.
struct Walk {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    std::vector<CountField>& counts;

    bool Skip(uint64_t n) {
        // at never exceeds size, so this subtraction cannot wrap, whereas at + n could for a large
        // n.
        if (n > size - at)
            return false;
        at += static_cast<size_t>(n);
        return true;
    }
    bool Count(int32_t limit, int32_t& n) {
        if (size - at < 4)
            return false;
        uint32_t u = static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
                     static_cast<uint32_t>(p[at + 2]) << 16 |
                     static_cast<uint32_t>(p[at + 3]) << 24;
        n = static_cast<int32_t>(u);
        // A negative count would turn into a huge uint64_t in the callers' size products.
        if (n < 0)
            return false;
        // Noted before at moves on, so the offset is that of the count's first byte. The limit is
        // noted, not enforced.
        counts.push_back({at, n, limit});
        at += 4;
        return true;
    }
    bool Text() {
        const void* nul = std::memchr(p + at, 0, size - at);
        if (nul == nullptr)
            return false;
        at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1;
        return true;
    }
    bool Body(ProtocolVersion v) {
        int32_t markers;
        if (!Skip(4 * 8) || !Count(kMaxMarkersPerRigidBody, markers))
            return false;
        // Three markers take 36 bytes of positions and, with the extras, 3 * 8 + 4 = 28 more.
        return Skip(12ull * static_cast<uint64_t>(markers)) &&
               (!v.HasRigidBodyExtras() || Skip(8ull * static_cast<uint64_t>(markers) + 4));
    }
};

}  // namespace

bool FindFrameCounts(const uint8_t* payload, size_t bytes, ProtocolVersion v,
                     std::vector<CountField>& counts) {
    counts.clear();
    Walk w{payload, bytes, 0, counts};
    int32_t n = 0;
    bool ok = w.Skip(4) && w.Count(kMaxMarkerSets, n);
    for (int32_t i = 0; ok && i < n; ++i) {
        int32_t markers;
        ok = w.Text() && w.Count(-1, markers) && w.Skip(12ull * static_cast<uint64_t>(markers));
    }
    ok = ok && w.Count(-1, n) && w.Skip(12ull * static_cast<uint64_t>(n)) &&
         w.Count(kMaxRigidBodies, n);
    for (int32_t i = 0; ok && i < n; ++i)
        ok = w.Body(v);
    if (ok && v.HasSkeletons()) {
        ok = w.Count(kMaxSkeletons, n);
        for (int32_t i = 0; ok && i < n; ++i) {
            int32_t segments;
            ok = w.Skip(4) && w.Count(-1, segments);
            // An absurd segment count ends early, since a Body uses up at least 36 bytes or fails.
            for (int32_t s = 0; ok && s < segments; ++s)
                ok = w.Body(v);
        }
    }
    if (ok && v.HasLabeledMarkers())
        ok = w.Count(kMaxLabeledMarkers, n) && w.Skip(20ull * static_cast<uint64_t>(n));
    ok = ok && w.Skip(16);
    if (!ok)
        counts.clear();
    return ok;
}

}  // namespace ostra::sim
