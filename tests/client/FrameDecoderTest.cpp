// Decoding frames under each protocol version: sections, sizes, limits and array ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/client/FrameExpect.h"
#include "tests/client/TestDecoder.h"
#include "tests/client/WireWriter.h"

using namespace ostra::client;

namespace {

// Feeds encoded frames to a decoder and compares the record it leaves behind. Test frames are
// turned into payload bytes by EncodeFrame for a given version, decoded by a decoder set to that
// version, and checked field by field through ExpectFrame or ExpectBody. A frame that is read
// returns its size in bytes and a refused one returns 1, so tests ask for the exact payload size
// or for more than 1. Several tests decode more than once with the same decoder, because its
// record and arrays live on between frames and what remains from an earlier frame matters.
const Version kVersions[] = {{0, 0}, {1, 9}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 9}, {3, 0}};

// Gives a version as "2.3" for SCOPED_TRACE, so a failure inside a loop tells which version it
// came from.
std::string Name(Version v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor);
}

// Puts the trace log in place before each test and takes it away after. The log is reached through
// static calls, so decoders made in one test all write to the same one; a test that wants the
// messages of a single decode has to clear it first.
class FrameDecoding : public ::testing::Test {
protected:
    void SetUp() override { Traces::Install(); }
    void TearDown() override { Traces::Remove(); }

    // Looks for an entry with this level and exactly this text, anywhere in the log. It says
    // nothing about other entries, so a test that allows a single message checks the log's size as
    // well.
    static bool Traced(int level, const std::string& text) {
        for (const auto& entry : Traces::Log()) {
            if (entry.first == level && entry.second == text) {
                return true;
            }
        }
        return false;
    }
};

// The versions stand on both sides of each change in the format: 1.9 and 2.0, 2.0 and 2.1, 2.2 and
// 2.3. An empty frame grows from 32 to 36 bytes at 2.1 and to 40 at 2.3; the step to major 2 adds
// nothing here, since it changes the bodies and this frame has none.
TEST_F(FrameDecoding, EmptyFrameSizeFollowsTheVersion) {
    // frame number, three counts and the trailer; a count each for skeletons (2.1) and
    // labeled markers (2.3).
    const int expected[] = {32, 32, 32, 36, 36, 40, 40, 40};
    // The sizes are matched to kVersions by index, so a version added or moved there needs the
    // same change in the list of sizes.
    for (size_t i = 0; i < std::size(kVersions); ++i) {
        SCOPED_TRACE(Name(kVersions[i]));
        auto decoder = MakeDecoder(kVersions[i].major, kVersions[i].minor);
        const std::vector<char> payload = EncodeFrame(TestFrame{}, kVersions[i]);
        // The encoder's size is settled first; otherwise an error shared by encoder and decoder
        // could pass as agreement.
        ASSERT_EQ(payload.size(), static_cast<size_t>(expected[i]));
        EXPECT_EQ(decoder->Decode(payload), expected[i]);
    }
}

// The same full frame is encoded for each version, and the encoder leaves out what that version
// does not send. A result equal to the payload size shows that the decoder neither stopped early
// nor looked for a section that was not there.
TEST_F(FrameDecoding, ReadsExactlyTheSectionsItsVersionSends) {
    for (Version version : kVersions) {
        SCOPED_TRACE(Name(version));
        auto decoder = MakeDecoder(version.major, version.minor);
        const TestFrame frame = MakeFullFrame(1234);
        const std::vector<char> payload = EncodeFrame(frame, version);
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), frame, version);
        // ExpectFrame passes over sections the version lacks, so their counts are checked here: on
        // a fresh decoder they must still be zero.
        if (!version.Skeletons()) {
            EXPECT_EQ(decoder->Stream().skeletonCount, 0);
        }
        if (!version.Labeled()) {
            EXPECT_EQ(decoder->Stream().labeledMarkerCount, 0);
        }
    }
    EXPECT_TRUE(Traces::Log().empty());
}

// Up to major 1 a body with three markers takes 4 (id) + 12 (position) + 16 (orientation) + 4
// (count) + 3 x 12 (markers) = 72 bytes. Major 2 adds two 4-byte values for each marker and one
// for the body: 3 x 8 + 4 = 28, which makes 100.
TEST_F(FrameDecoding, RigidBodySizeFollowsTheMajorVersion) {
    struct Case {
        Version version;
        int bytes;
    };
    for (const Case& c : {Case{{0, 0}, 72}, Case{{1, 0}, 72}, Case{{2, 0}, 100}}) {
        SCOPED_TRACE(Name(c.version));
        auto decoder = MakeDecoder(c.version.major, c.version.minor);
        WireWriter w;
        const TestRigidBody body = MakeBody(3, 3, 1.0f);
        PutBody(w, body, c.version);
        w.I32(-1);  // whatever follows is not read
        const std::vector<char>& bytes = w.Bytes();
        const char* pos = bytes.data();
        sRigidBodySample& sample = decoder->Stream().rigidBodies[0];
        // The decoder reports the size twice, as its result and by moving pos; the next line
        // checks that both agree, since whatever is decoded next starts at pos.
        ASSERT_EQ(decoder->DecodeRigidBody(pos, bytes.data() + bytes.size(), sample), c.bytes);
        EXPECT_EQ(pos, bytes.data() + c.bytes);
        ExpectBody(sample, body, c.version.Extras());
    }
}

// A frame with two of everything, then one whose count for a section is `count`.
struct LimitCase {
    // Must be spelled as in FrameWithCount and CountOf, which both take a name they do not know
    // for the labeled markers.
    const char* section;
    int count;
    bool accepted;
    // Compared for the refused counts; an accepted count must leave the log empty.
    const char* trace;
};

// Builds a frame whose one filled section has `count` entries and also states that count. The
// count is given apart from the entries because -1 cannot be a number of entries: the section then
// stays empty while the stated count is -1. For 201 marker sets the entries really are there, so
// the refusal comes from the limit and not from a payload that ends too soon.
TestFrame FrameWithCount(const std::string& section, int count) {
    TestFrame frame;
    // Differs from the earlier frame's 1, so the test can see that the second frame was begun.
    frame.frameNumber = 2;
    if (section == "marker sets") {
        frame.markerSets.assign(count > 0 ? count : 0, TestMarkerSet{"m", MakePoints(1, 1.0f)});
        frame.markerSetCountLie = count;
    } else if (section == "rigid bodies") {
        frame.bodies.assign(count > 0 ? count : 0, MakeBody(1, 1, 1.0f));
        frame.bodyCountLie = count;
    } else if (section == "skeletons") {
        frame.skeletons.assign(count > 0 ? count : 0, MakeSkeleton(1, 1, 0));
        frame.skeletonCountLie = count;
    } else {
        frame.labeled.assign(count > 0 ? count : 0, TestLabeledMarker{5, 1, 2, 3, 4});
        frame.labeledCountLie = count;
    }
    return frame;
}

// Reads back the count of the section that FrameWithCount filled, chosen by the same names.
int CountOf(const sFrameOfMocapData& frame, const std::string& section) {
    if (section == "marker sets") {
        return frame.markerSetCount;
    }
    if (section == "rigid bodies") {
        return frame.rigidBodyCount;
    }
    if (section == "skeletons") {
        return frame.skeletonCount;
    }
    return frame.labeledMarkerCount;
}

// Each limit is tried at its highest accepted value, one above it and at -1. A full frame goes
// first, so that the record holds a count of 2 in each section, which a refused count must not
// replace.
TEST_F(FrameDecoding, CountsOutOfRangeFailTheFrameAndKeepTheEarlierCount) {
    const char* sets = "[Client] model count out of range error.";
    const char* bodies = "[Client] rigid body count out of range error.";
    const char* skeletons = "[Client] skeleton count out of range error.";
    const char* labeled = "[Client] labeled marker count out of range error.";
    const LimitCase cases[] = {
        {"marker sets", 200, true, sets},          {"marker sets", 201, false, sets},
        {"marker sets", -1, false, sets},          {"rigid bodies", 1000, true, bodies},
        {"rigid bodies", 1001, false, bodies},     {"rigid bodies", -1, false, bodies},
        {"skeletons", 100, true, skeletons},       {"skeletons", 101, false, skeletons},
        {"skeletons", -1, false, skeletons},       {"labeled markers", 1000, true, labeled},
        {"labeled markers", 1001, false, labeled}, {"labeled markers", -1, false, labeled},
    };
    // 2.3 sends all four sections, so one version serves all the cases.
    const Version version{2, 3};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.count));
        auto decoder = MakeDecoder(version.major, version.minor);
        TestFrame earlier = MakeFullFrame(1);
        ASSERT_GT(decoder->Decode(EncodeFrame(earlier, version)), 1);
        // Drops whatever the first decode logged, so that the size check below counts the second
        // frame's messages alone.
        Traces::Log().clear();

        const TestFrame frame = FrameWithCount(c.section, c.count);
        const std::vector<char> payload = EncodeFrame(frame, version);
        const int result = decoder->Decode(payload);
        // Holds for refused frames too: the number is stored before the section counts are judged,
        // so a new frame number does not mean that the frame was read to its end.
        EXPECT_EQ(decoder->Stream().frameNumber, 2);
        if (c.accepted) {
            EXPECT_EQ(result, static_cast<int>(payload.size()));
            ExpectFrame(decoder->Stream(), frame, version);
            EXPECT_TRUE(Traces::Log().empty());
        } else {
            EXPECT_EQ(result, 1);
            // The 2 comes from the full frame decoded first, not from the frame that was refused.
            EXPECT_EQ(CountOf(decoder->Stream(), c.section), 2);
            EXPECT_TRUE(Traced(3, c.trace));
            EXPECT_EQ(Traces::Log().size(), 1u);
        }
    }
}

TEST_F(FrameDecoding, BodyWithMoreThanTenMarkersFailsTheFrameAndKeepsItsMarkers) {
    const Version version{2, 0};
    auto decoder = MakeDecoder(version.major, version.minor);
    TestFrame ten;
    ten.bodies = {MakeBody(1, 10, 1.0f)};
    ASSERT_GT(decoder->Decode(EncodeFrame(ten, version)), 1);
    // A copy of the struct with its pointers, not of the arrays, so the comparison below is one of
    // addresses: the refused frame must not have replaced the array.
    const sRigidBodySample before = decoder->Stream().rigidBodies[0];

    TestFrame eleven;
    eleven.bodies = {MakeBody(1, 11, 2.0f)};
    EXPECT_EQ(decoder->Decode(EncodeFrame(eleven, version)), 1);
    EXPECT_TRUE(Traces::Log().empty());  // refused without a message of its own
    const sRigidBodySample& after = decoder->Stream().rigidBodies[0];
    EXPECT_EQ(after.markerCount, 10);
    EXPECT_EQ(after.markerPositions, before.markerPositions);
    ExpectPoints(after.markerPositions, ten.bodies[0].markers);
    // Index 9 is the last of the ten, so the old values are still there to the end.
    EXPECT_EQ(after.markerValuesA[9], ten.bodies[0].valuesA[9]);
}

// The first skeleton's segment count goes up, down and up again while its marker count changes
// too, so array sizes from one frame must not leak into the next. The second skeleton keeps one
// segment but changes its id and its markers (0, 1, 2, 3).
TEST_F(FrameDecoding, SkeletonSegmentsFollowEachFrame) {
    const Version version{2, 1};
    auto decoder = MakeDecoder(version.major, version.minor);
    // 21 segments, then 26 (a new, larger array), then 21 again, then 26 with new markers.
    const int segments[] = {21, 26, 21, 26};
    const int markers[] = {2, 3, 0, 4};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        TestFrame frame;
        frame.frameNumber = step;
        frame.skeletons = {MakeSkeleton(1, segments[step], markers[step]),
                           MakeSkeleton(2 + step, 1, step)};
        const std::vector<char> payload = EncodeFrame(frame, version);
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), frame, version);
    }
}

// With no loose markers the count becomes 0 while the pointer and the old points stay. Code that
// reads the record has to go by the count; a pointer that is not null does not mean that the frame
// had markers.
TEST_F(FrameDecoding, NoLooseMarkersKeepTheEarlierArray) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    TestFrame frame;
    frame.looseMarkers = MakePoints(4, 9.0f);
    ASSERT_GT(decoder->Decode(EncodeFrame(frame, version)), 1);
    const MarkerData* earlier = decoder->Stream().looseMarkers;

    for (int count : {0, -3}) {  // a negative count is read as none
        SCOPED_TRACE(count);
        TestFrame none;
        none.looseCountLie = count;
        // 40 is the size of an empty 2.3 frame: a count of -3 takes its own four bytes and no
        // marker data.
        EXPECT_EQ(decoder->Decode(EncodeFrame(none, version)), 40);
        EXPECT_EQ(decoder->Stream().looseMarkerCount, 0);
        EXPECT_EQ(decoder->Stream().looseMarkers, earlier);
        ExpectPoints(decoder->Stream().looseMarkers, frame.looseMarkers);
    }
}

// A decoder that has read a 2.0 frame is switched to an older version. The older format carries no
// marker values, so the arrays and their contents stay as the 2.0 frame left them, next to
// positions that are new. Whoever reads the record must therefore look at the version before using
// them.
TEST_F(FrameDecoding, BelowMajorTwoTheMarkerValuesAreNeverWritten) {
    for (Version older : {Version{1, 0}, Version{0, 0}}) {
        SCOPED_TRACE(Name(older));
        auto decoder = MakeDecoder(2, 0);
        TestFrame frame;
        frame.bodies = {MakeBody(4, 3, 1.0f)};
        ASSERT_GT(decoder->Decode(EncodeFrame(frame, Version{2, 0})), 1);
        const sRigidBodySample before = decoder->Stream().rigidBodies[0];

        decoder->SetProtocol(older.major, older.minor);
        TestFrame next;
        next.bodies = {MakeBody(5, 6, 7.0f)};
        const std::vector<char> payload = EncodeFrame(next, older);
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        const sRigidBodySample& after = decoder->Stream().rigidBodies[0];
        ExpectBody(after, next.bodies[0], false);
        // These two compare addresses; the checks of index 2, the last of the first frame's three
        // markers, compare contents.
        EXPECT_EQ(after.markerValuesA, before.markerValuesA);
        EXPECT_EQ(after.markerValuesB, before.markerValuesB);
        EXPECT_EQ(after.extraValue, before.extraValue);
        EXPECT_EQ(after.markerValuesA[2], frame.bodies[0].valuesA[2]);
        EXPECT_EQ(after.markerValuesB[2], frame.bodies[0].valuesB[2]);
    }
}

// A name of 300 characters is stored as its first 255, but the decoder must still step over all
// 300 in the payload. If it moved on by the stored length, the marker count after the name would
// be read from the middle of the name.
TEST_F(FrameDecoding, NamesAreCutToTheirFieldAndTheFrameReadsOn) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    TestFrame frame = MakeFullFrame(5);
    const std::string longName(300, 'N');
    frame.markerSets[0].name = longName;
    const std::vector<char> payload = EncodeFrame(frame, version);
    ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
    EXPECT_EQ(std::string(decoder->Stream().markerSets[0].name), longName.substr(0, 255));
    // The expected frame gets the cut name as well, so that ExpectFrame can check all that follows
    // it.
    frame.markerSets[0].name = longName.substr(0, 255);
    ExpectFrame(decoder->Stream(), frame, version);
}

// Counts of sets, bodies and markers shrink and grow again over one decoder. The small frame comes
// after each of the two big ones, so leftovers from either would show, and the bodies of bigAgain
// change their marker counts in places used before.
TEST_F(FrameDecoding, ReusedRecordsHoldOnlyTheNewestFrame) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    TestFrame big = MakeFullFrame(1);
    big.markerSets.push_back({"third", MakePoints(5, 3.0f)});
    big.bodies.push_back(MakeBody(9, 10, 4.0f));
    TestFrame small;
    small.frameNumber = 2;
    small.markerSets = {{"only", MakePoints(1, 8.0f)}};
    small.bodies = {MakeBody(1, 1, 6.0f)};
    small.skeletons = {MakeSkeleton(4, 2, 1)};
    TestFrame bigAgain = MakeFullFrame(3);
    bigAgain.bodies = {MakeBody(2, 7, 9.0f), MakeBody(3, 2, 10.0f), MakeBody(4, 10, 11.0f)};

    for (const TestFrame* frame : {&big, &small, &bigAgain, &small}) {
        SCOPED_TRACE(frame->frameNumber);
        const std::vector<char> payload = EncodeFrame(*frame, version);
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), *frame, version);
    }
}

// After clearing, all bytes of the record are zero, pointers included, so no address of a released
// array is left to be used. Decoding the same payload again shows that a cleared record can be
// filled like a new one.
TEST_F(FrameDecoding, ClearingReleasesTheArraysAndZeroesTheRecord) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    const TestFrame frame = MakeFullFrame(8);
    const std::vector<char> payload = EncodeFrame(frame, version);
    ASSERT_GT(decoder->Decode(payload), 1);

    ostra::client::ClearFrame(decoder->Stream());
    const std::vector<char> zeros(sizeof(sFrameOfMocapData), 0);
    EXPECT_EQ(std::memcmp(&decoder->Stream(), zeros.data(), zeros.size()), 0);

    ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
    ExpectFrame(decoder->Stream(), frame, version);
}

// The payload is a valid frame of 40 bytes, so the second call can fail for the missing record
// alone.
TEST_F(FrameDecoding, MissingPayloadOrRecordFails) {
    auto decoder = MakeDecoder(2, 3);
    const std::vector<char> payload = EncodeFrame(TestFrame{}, Version{2, 3});
    EXPECT_EQ(decoder->DecodeFrame(nullptr, 40, &decoder->Stream()), 1);
    EXPECT_EQ(decoder->DecodeFrame(payload.data(), 40, nullptr), 1);
}

}  // namespace
