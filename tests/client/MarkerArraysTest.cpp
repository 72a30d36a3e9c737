// The marker arrays of rigid bodies and segments, kept from frame to frame: bodies that gain,
// lose and regain markers, and positions decoded alone below major 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/client/FrameExpect.h"
#include "tests/client/TestDecoder.h"
#include "tests/client/WireWriter.h"

using namespace ostra::client;

namespace {

using Range = std::pair<std::uintptr_t, std::uintptr_t>;

// Adds the half-open range [begin, begin + bytes). Empty arrays are skipped: their pointer may be
// null or lie anywhere, and they share no byte with others. Addresses are kept as integers because
// ordering pointers into unrelated arrays is not defined by the language.
void AddRange(std::vector<Range>& ranges, const void* array, size_t bytes) {
    if (bytes > 0) {
        const auto begin = reinterpret_cast<std::uintptr_t>(array);
        ranges.emplace_back(begin, begin + bytes);
    }
}

// The positions are always added; the two value arrays, 4 bytes per marker, only with `extras`,
// for bodies whose count describes their values too.
void AddBody(std::vector<Range>& ranges, const sRigidBodySample& body, bool extras) {
    const size_t count = static_cast<size_t>(body.markerCount);
    AddRange(ranges, body.markerPositions, sizeof(MarkerData) * count);
    if (extras) {
        AddRange(ranges, body.markerValuesA, 4 * count);
        AddRange(ranges, body.markerValuesB, 4 * count);
    }
}

// No two arrays that the frame's counts describe share a byte, so no field can show the
// data of another.
void ExpectNoSharedBytes(const sFrameOfMocapData& frame, bool extras) {
    std::vector<Range> ranges;
    for (int i = 0; i < frame.markerSetCount; ++i) {
        AddRange(ranges, frame.markerSets[i].markers,
                 sizeof(MarkerData) * static_cast<size_t>(frame.markerSets[i].markerCount));
    }
    AddRange(ranges, frame.looseMarkers,
             sizeof(MarkerData) * static_cast<size_t>(frame.looseMarkerCount));
    for (int i = 0; i < frame.rigidBodyCount; ++i) {
        AddBody(ranges, frame.rigidBodies[i], extras);
    }
    for (int s = 0; s < frame.skeletonCount; ++s) {
        for (int i = 0; i < frame.skeletons[s].rigidBodyCount; ++i) {
            // Segments are always checked with their values, whatever `extras` says. The tests
            // that pass false fill in rigid bodies only.
            AddBody(ranges, frame.skeletons[s].rigidBodies[i], true);
        }
    }
    // Once sorted by start, comparing neighbours is enough: if any two ranges overlap, some
    // neighbouring pair does. [0, 12) and [12, 24) only touch and pass; [0, 12) and [8, 20) fail,
    // since 12 > 8.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i - 1].second, ranges[i].first)
            << "array " << i << " of " << ranges.size();
    }
}

// Bodies and segments with `markers[i]` markers each; the values differ from frame to frame.
TestFrame Shaped(int frameNumber, const std::vector<int>& markers) {
    TestFrame frame;
    frame.frameNumber = frameNumber;
    // Keeps the seeds apart between frames and between bodies and segments: in frame 2, body 1 is
    // made from 2001 and segment 1 from 2501, so data left over from another frame or body shows
    // up as a mismatch.
    const float seed = static_cast<float>(frameNumber * 1000);
    TestSkeleton skeleton;
    skeleton.id = 3;
    for (size_t i = 0; i < markers.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        frame.bodies.push_back(MakeBody(id, markers[i], seed + static_cast<float>(id)));
        // A segment's id carries the skeleton's id in its upper 16 bits: segment 1 of skeleton 3
        // is (3 << 16) | 1 = 196609.
        skeleton.segments.push_back(
            MakeBody((3 << 16) | id, markers[i], seed + 500.0f + static_cast<float>(id)));
    }
    frame.skeletons = {skeleton};
    return frame;
}

TEST(MarkerArrays, BodiesThatGainLoseAndRegainMarkersEachKeepTheirOwn) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    // One row per frame, one column per body, all through one decoder. The second body goes 0, 3,
    // 10, 0, 0, 4, 4, 4 markers: it grows, drops to none, regains some and then stays the same.
    const std::vector<std::vector<int>> shapes = {
        {0, 0, 0, 0}, {3, 3, 3, 3}, {0, 10, 0, 1}, {10, 0, 7, 10},
        {0, 0, 0, 0}, {2, 4, 6, 8}, {2, 4, 6, 8},  {3, 4, 5, 9},
    };
    int frameNumber = 1;
    for (const std::vector<int>& shape : shapes) {
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        const TestFrame frame = Shaped(frameNumber++, shape);
        const std::vector<char> payload = EncodeFrame(frame, version);
        // A decoded frame returns the number of bytes read, here the whole payload. A failed one
        // returns 1, which is why other tests only ask for more than 1.
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), frame, version);
        ExpectNoSharedBytes(decoder->Stream(), true);
    }
}

TEST(MarkerArrays, TwoEnginesWithBodiesWithoutMarkersStayApart) {
    const Version version{2, 3};
    auto first = MakeDecoder(version.major, version.minor);
    auto second = MakeDecoder(version.major, version.minor);
    // Both engines start with bodies that have no markers. If such bodies pointed at storage
    // common to the engines, markers gained later in one would appear in the other.
    ASSERT_GT(first->Decode(EncodeFrame(Shaped(1, {0, 0}), version)), 1);
    ASSERT_GT(second->Decode(EncodeFrame(Shaped(1, {0, 0}), version)), 1);
    const TestFrame firstNext = Shaped(2, {4, 0});
    const TestFrame secondNext = Shaped(3, {0, 4});
    ASSERT_GT(first->Decode(EncodeFrame(firstNext, version)), 1);
    ASSERT_GT(second->Decode(EncodeFrame(secondNext, version)), 1);
    // Checked only after both engines have decoded their second frame, so that a write by the
    // second into the first's arrays would be seen.
    ExpectFrame(first->Stream(), firstNext, version);
    ExpectFrame(second->Stream(), secondNext, version);
}

TEST(MarkerArrays, BelowMajorTwoTenPositionsLeaveTheEarlierValuesAlone) {
    for (int earlier : {0, 3, 10}) {
        SCOPED_TRACE(earlier);
        auto decoder = MakeDecoder(2, 0);
        TestFrame frame;
        frame.bodies = {MakeBody(4, earlier, 1.0f), MakeBody(5, 0, 2.0f)};
        ASSERT_GT(decoder->Decode(EncodeFrame(frame, Version{2, 0})), 1);
        // A copy, since the next decode changes the record in place. It keeps the old pointers for
        // comparison; they are not read through, as the arrays behind them may have been replaced.
        const sRigidBodySample before = decoder->Stream().rigidBodies[0];

        decoder->SetProtocol(1, 0);
        TestFrame next;
        next.bodies = {MakeBody(6, 10, 7.0f), MakeBody(7, 10, 8.0f)};
        const std::vector<char> payload = EncodeFrame(next, Version{1, 0});
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        const sRigidBodySample& after = decoder->Stream().rigidBodies[0];
        ExpectBody(after, next.bodies[0], false);
        ExpectBody(decoder->Stream().rigidBodies[1], next.bodies[1], false);
        // Ten positions arrive where there were 0, 3 or 10 markers, yet the value arrays must be
        // the same ones, not new copies, with their first `earlier` entries unchanged.
        EXPECT_EQ(after.markerValuesA, before.markerValuesA);
        EXPECT_EQ(after.markerValuesB, before.markerValuesB);
        for (int i = 0; i < earlier; ++i) {
            EXPECT_EQ(after.markerValuesA[i], frame.bodies[0].valuesA[i]) << "value " << i;
            EXPECT_EQ(after.markerValuesB[i], frame.bodies[0].valuesB[i]) << "value " << i;
        }
        // The count of 10 now describes positions decoded under 1.0, not values, so the value
        // arrays stay out of this check.
        ExpectNoSharedBytes(decoder->Stream(), false);
    }
}

TEST(MarkerArrays, ValuesLeftBelowMajorTwoOutliveGrowingPositionsAndMoveBackFromTwoOn) {
    // Counts per frame and the version each is decoded under: the values of the last 2.x
    // frame stay, readable for every marker the body now has, while positions below major 2
    // outgrow the arrays; from 2.x on they are the frame's own again.
    struct Step {
        int markers;
        int major;
    };
    // Each pair is a marker count and a major version. In the first case the 3 values of the 2.0
    // frame must survive 5 and then 8 positions, until the last frame brings 8 values of its own.
    // The last case starts below major 2, before any values exist.
    const std::vector<std::vector<Step>> cases = {
        {{3, 2}, {5, 1}, {8, 1}, {8, 2}},
        {{3, 2}, {10, 1}, {4, 2}, {4, 2}},
        {{1, 2}, {2, 1}, {2, 1}, {0, 2}, {6, 1}},
        {{0, 2}, {7, 1}, {10, 1}, {10, 2}},
        {{4, 1}, {6, 1}, {2, 2}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        auto decoder = MakeDecoder(2, 0);
        TestRigidBody valued;  // the body as the last 2.x frame sent it
        bool hasValues = false;
        int frameNumber = 1;
        for (const Step& step : cases[c]) {
            const Version version{step.major, 0};
            decoder->SetProtocol(step.major, 0);
            TestFrame frame;
            frame.frameNumber = frameNumber;
            frame.bodies = {MakeBody(4, step.markers, static_cast<float>(frameNumber++))};
            const std::vector<char> payload = EncodeFrame(frame, version);
            ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
            const sRigidBodySample& body = decoder->Stream().rigidBodies[0];
            ExpectBody(body, frame.bodies[0], step.major >= 2);
            if (step.major >= 2) {
                valued = frame.bodies[0];
                hasValues = true;
                continue;
            }
            // Until a first 2.x frame has brought values there is nothing to keep, and the pointer
            // must still be null.
            if (!hasValues) {
                EXPECT_EQ(body.markerValuesA, nullptr);
                continue;
            }
            // Reads a value for every current marker, also those beyond the kept ones: after {3,
            // 2}, {5, 1} it reads 5 and the loop below compares 3. The volatile sink stops the
            // compiler from dropping the reads, so a sanitizer can report one that is out of
            // bounds.
            volatile uint32_t sink = 0;
            for (int i = 0; i < body.markerCount; ++i) {
                sink = sink + body.markerValuesA[i] + body.markerValuesB[i];  // in bounds
            }
            for (size_t i = 0; i < valued.valuesA.size(); ++i) {
                EXPECT_EQ(body.markerValuesA[i], valued.valuesA[i]) << "value " << i;
                EXPECT_EQ(body.markerValuesB[i], valued.valuesB[i]) << "value " << i;
            }
        }
        ExpectNoSharedBytes(decoder->Stream(), cases[c].back().major >= 2);
    }
}

TEST(MarkerArrays, FramesOfFullBodiesCutAtEveryLengthReadOnlyWhatArrived) {
    // Bodies and segments of 9 and 10 markers end where a cut may fall within a few bytes
    // of them.
    for (Version version : {Version{1, 0}, Version{2, 0}, Version{2, 3}}) {
        SCOPED_TRACE(std::to_string(version.major) + "." + std::to_string(version.minor));
        auto decoder = MakeDecoder(version.major, version.minor);
        TestFrame frame = Shaped(5, {10, 9, 10});
        // A fourth segment of 10 markers after the three from Shaped, so the skeleton also ends
        // with a full one.
        frame.skeletons[0].segments.push_back(MakeBody((3 << 16) | 9, 10, 9.0f));
        const std::vector<char> payload = EncodeFrame(frame, version);
        // Stops one byte short of the whole payload, so every cut must fail. The same decoder goes
        // through them all, and the full decode afterwards shows that the partly filled record
        // does no harm.
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // Exactly the bytes that arrived, so a read beyond them is caught.
            const std::vector<char> part(payload.begin(), payload.begin() + cut);
            ASSERT_EQ(decoder->Decode(part), 1);
        }
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), frame, version);
    }
}

TEST(MarkerArrays, ClearingAfterAFailedFrameReleasesEverything) {
    // A body of 11 markers stops the frame after some bodies gained markers; clearing then
    // releases every array once (the sanitizers catch a leak or a double release).
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    ASSERT_GT(decoder->Decode(EncodeFrame(Shaped(1, {0, 0, 0}), version)), 1);
    TestFrame failing = Shaped(2, {5, 3, 0});
    // The first two bodies go from 0 to 5 and 3 markers before the third, with 11, fails the
    // frame, so the record is left part old and part new.
    failing.bodies[2] = MakeBody(3, 11, 9.0f);
    EXPECT_EQ(decoder->Decode(EncodeFrame(failing, version)), 1);
    ostra::client::ClearFrame(decoder->Stream());
    // The same decoder and record are used again after clearing, with other counts, so a pointer
    // left behind by the clearing would be used here.
    const TestFrame again = Shaped(3, {1, 0, 2});
    ASSERT_GT(decoder->Decode(EncodeFrame(again, version)), 1);
    ExpectFrame(decoder->Stream(), again, version);
}

}  // namespace
