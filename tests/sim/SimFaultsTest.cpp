// The fault plan: what each fault does to the stream, and that a seed repeats it exactly.
#include <gtest/gtest.h>

#include "tools/pallux-sim/SimFaults.h"
#include "tools/pallux-sim/SimScene.h"

namespace ostra::sim {
namespace {

// Stands in for frame n: a datagram whose payload is the frame number, and its one count.
std::vector<uint8_t> Numbered(int32_t n) {
    // The payload keeps only the low byte of n, so numbers read back modulo 256: frame 300 arrives
    // as 44. The four-byte header goes in front, which puts that byte at offset 4 of the datagram.
    return MakeDatagram(PLX_FRAME_OF_DATA, {static_cast<uint8_t>(n), 0, 0, 0});
}

// Runs the frames through a new plan built from the options, so two calls with equal options start
// from the same state and can be compared.
std::vector<Outgoing> Stream(const SimOptions& o, int frames) {
    FaultPlan plan(o);
    std::vector<Outgoing> out;
    std::vector<CountField> counts = {{0, 0, -1}};
    for (int n = 0; n < frames; ++n) {
        plan.Next(Numbered(n), counts, out, n);
    }
    // A frame held back for reordering waits for its successor. When the last frame is held, as
    // frame 4 of five is at full share, only this call lets it out.
    plan.Flush(out);
    return out;
}

std::vector<int> Numbers(const std::vector<Outgoing>& out) {
    std::vector<int> numbers;
    for (const Outgoing& o : out) {
        // A malformed datagram may be cut to a single byte, where reading offset 4 would throw, so
        // it is listed as -1.
        numbers.push_back(o.malformed ? -1 : o.bytes.at(4));
        // The account names each datagram by the frame it carries, held back or not.
        EXPECT_GE(o.index, 0);
        // The index is the full frame number while the byte holds its low eight bits, hence the
        // mask.
        if (!o.malformed) {
            EXPECT_EQ(o.index & 0xFF, o.bytes.at(4));
        }
    }
    return numbers;
}

TEST(SimFaults, EachFaultAtFullShare) {
    // A share of 1 strikes at every opportunity, which makes the order exact. The options are
    // reset between faults so that just one is active at a time.
    SimOptions o;
    EXPECT_EQ(Numbers(Stream(o, 4)), (std::vector<int>{0, 1, 2, 3}));
    o.drop = 1;
    EXPECT_TRUE(Stream(o, 4).empty());
    o = SimOptions();
    o.duplicate = 1;
    EXPECT_EQ(Numbers(Stream(o, 3)), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    o = SimOptions();
    o.reorder = 1;  // a held frame goes out after its successor, which is not held itself
    EXPECT_EQ(Numbers(Stream(o, 5)), (std::vector<int>{1, 0, 3, 2, 4}));
    o = SimOptions();
    o.malformed = 1;
    EXPECT_EQ(Numbers(Stream(o, 3)), (std::vector<int>{-1, -1, -1}));
}

TEST(SimFaults, SharesHoldAndTheSeedRepeatsTheStream) {
    SimOptions o;
    o.drop = 0.2;
    o.duplicate = 0.1;
    o.reorder = 0.1;
    o.malformed = 0.1;
    o.seed = 42;
    FaultPlan plan(o);
    std::vector<Outgoing> out;
    std::vector<CountField> counts = {{0, 0, -1}};
    for (int n = 0; n < 2000; ++n) {
        plan.Next(Numbered(n), counts, out, n);
    }
    const FaultTally& t = plan.Tally();
    // Malformed frames are not candidates for dropping, so the expected drops are a fifth of the
    // remaining 1800, or 360. The tolerances leave room for the spread of random draws.
    EXPECT_NEAR(t.malformed, 200, 60);
    EXPECT_NEAR(t.dropped, 0.9 * 0.2 * 2000, 70);
    EXPECT_GT(t.duplicated, 100u);
    EXPECT_GT(t.reordered, 100u);

    std::vector<Outgoing> again = Stream(o, 2000);
    std::vector<Outgoing> first = Stream(o, 2000);
    // Equal sizes must be established first, since the loop indexes both streams by the length of
    // one.
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(again[i].bytes, first[i].bytes) << "datagram " << i;
    }
    o.seed = 43;
    EXPECT_NE(Numbers(Stream(o, 2000)), Numbers(first));
}

// A real frame to spoil.
struct RealFrame {
    // The offsets in counts are relative to the payload, so a reader of the datagram adds 4 for
    // the header.
    std::vector<uint8_t> datagram;
    std::vector<CountField> counts;
    RealFrame() {
        SimOptions o;
        o.rigidBodies = 2;
        SimScene scene(o);
        FrameSample f;
        scene.Capture(10, 10, f);
        datagram = MakeDatagram(PLX_FRAME_OF_DATA, EncodeFrame(f, scene.Version(), &counts));
    }
};

// Reads the header's little-endian payload length from bytes 2 and 3: 0x08, 0x01 gives 264.
uint16_t DataBytes(const std::vector<uint8_t>& d) {
    return static_cast<uint16_t>(d.at(2) | (d.at(3) << 8));
}

TEST(SimFaults, MalformedDatagramsLieInTheWayTheirKindSays) {
    RealFrame real;
    const size_t payload = real.datagram.size() - 4;
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> t =
            FaultPlan::Malform(real.datagram, real.counts, Malformation::Truncated, rng);
        ASSERT_GE(t.size(), 1u);
        ASSERT_LT(t.size(), real.datagram.size());
        ASSERT_TRUE(std::equal(t.begin(), t.end(), real.datagram.begin()));

        std::vector<uint8_t> d =
            FaultPlan::Malform(real.datagram, real.counts, Malformation::LyingDataBytes, rng);
        ASSERT_EQ(d.size(), real.datagram.size());
        ASSERT_NE(DataBytes(d), payload);
        ASSERT_TRUE(std::equal(d.begin() + 4, d.end(), real.datagram.begin() + 4));

        std::vector<uint8_t> c =
            FaultPlan::Malform(real.datagram, real.counts, Malformation::LyingCount, rng);
        ASSERT_EQ(c.size(), real.datagram.size());
        std::vector<size_t> changed;
        // A new count can share some bytes with the old one, so one to four positions may differ.
        // They are collected in ascending order, so the first and last bound the change.
        for (size_t k = 0; k < c.size(); ++k) {
            if (c[k] != real.datagram[k]) {
                changed.push_back(k);
            }
        }
        ASSERT_FALSE(changed.empty());
        // All changed bytes lie in one count field, and the new count is a lie.
        bool inOneCount = false;
        for (const CountField& f : real.counts) {
            size_t at = 4 + f.offset;
            if (changed.front() >= at && changed.back() < at + 4) {
                // The top byte is widened to unsigned before the shift, because a value of 128 or
                // more moved up 24 bits does not fit a signed int. Four bytes of 0xFF then come
                // out as -1.
                int32_t v = static_cast<int32_t>(c[at] | (c[at + 1] << 8) | (c[at + 2] << 16) |
                                                 (static_cast<uint32_t>(c[at + 3]) << 24));
                // A smaller non-negative count would fail here: for an actual 2, a 3 or -1 passes
                // but a 1 does not.
                EXPECT_TRUE(v < 0 || v > f.actual) << v;
                inOneCount = true;
            }
        }
        ASSERT_TRUE(inOneCount);
    }
}

}  // namespace
}  // namespace ostra::sim
