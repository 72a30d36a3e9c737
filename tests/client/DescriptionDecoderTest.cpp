// Decoding model definitions into descriptions records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/client/TestDecoder.h"
#include "tests/client/WireWriter.h"

using namespace ostra::client;

namespace {

// Each test runs with the trace log installed. googletest calls TearDown even after a failed
// ASSERT, so the hook does not outlast its test.
class DescriptionDecoding : public ::testing::Test {
protected:
    void SetUp() override { Traces::Install(); }
    void TearDown() override { Traces::Remove(); }
};

// Pass named as false for a stream whose body definitions carry no name: the decoded name must
// then be the empty string, whatever expected holds. The checks are all EXPECT, so one mismatch
// still lets the other fields be reported.
void ExpectBodyDef(const sRigidBodyDef& decoded, const TestBodyDef& expected, bool named) {
    EXPECT_STREQ(decoded.name, named ? expected.name.c_str() : "");
    EXPECT_EQ(decoded.id, expected.id);
    EXPECT_EQ(decoded.secondId, expected.secondId);
    EXPECT_EQ(decoded.x, expected.x);
    EXPECT_EQ(decoded.y, expected.y);
    EXPECT_EQ(decoded.z, expected.z);
}

TEST_F(DescriptionDecoding, ReadsEveryKindOfEntry) {
    for (Version version : {Version{1, 0}, Version{2, 0}, Version{3, 0}}) {
        SCOPED_TRACE(version.major);
        auto decoder = MakeDecoder(version.major, version.minor);
        sDataDescriptions* record = decoder->DecodeDefinitions(EncodeFullDefinitions(version));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->descriptionCount, 3);

        // The type is asserted before the cast because def is untyped: the code alone tells which
        // structure it points to, and reading it as another would be undefined.
        ASSERT_EQ(record->entries[0].type, DESC_MARKER_SET);
        const auto* set = static_cast<const sMarkerSetDef*>(record->entries[0].def);
        EXPECT_STREQ(set->name, "Hips");
        ASSERT_EQ(set->markerCount, 3);
        EXPECT_STREQ(set->markerNames[0], "LeftHip");
        EXPECT_STREQ(set->markerNames[1], "RightHip");
        EXPECT_STREQ(set->markerNames[2], "Back");

        ASSERT_EQ(record->entries[1].type, DESC_RIGID_BODY);
        // Extras() says whether this version sends a name with a body, so the 1.0 pass expects an
        // empty name here and in the skeleton's bodies below.
        ExpectBodyDef(*static_cast<const sRigidBodyDef*>(record->entries[1].def),
                      TestBodyDef{"Wand", 5, 6, 1.0f, 2.0f, 3.0f}, version.Extras());

        ASSERT_EQ(record->entries[2].type, DESC_SKELETON);
        const auto* skeleton = static_cast<const sSkeletonDef*>(record->entries[2].def);
        EXPECT_STREQ(skeleton->name, "Actor");
        EXPECT_EQ(skeleton->id, 9);
        ASSERT_EQ(skeleton->rigidBodyCount, 3);
        const std::vector<TestBodyDef> bodies = MakeBodyDefs(3);
        for (int i = 0; i < 3; ++i) {
            ExpectBodyDef(skeleton->rigidBodies[i], bodies[i], version.Extras());
        }
    }
    // Well-formed definitions must decode without a trace in all three versions.
    EXPECT_TRUE(Traces::Log().empty());
}

TEST_F(DescriptionDecoding, RigidBodyDefinitionSizeFollowsTheMajorVersion) {
    struct Case {
        Version version;
        int bytes;  // of the definition, after its type
    };
    // Two identifiers and three floats take 5 * 4 = 20 bytes. Version 2.0 puts the name in as
    // well, and "Wand" with its terminator adds 5, giving 25.
    for (const Case& c : {Case{{1, 0}, 20}, Case{{2, 0}, 25}}) {
        SCOPED_TRACE(c.version.major);
        auto decoder = MakeDecoder(c.version.major, c.version.minor);
        WireWriter w;
        w.I32(1);
        PutRigidBodyDef(w, TestBodyDef{"Wand", 5, 6, 1.0f, 2.0f, 3.0f}, c.version);
        EXPECT_EQ(w.Size(), static_cast<size_t>(4 + 4 + c.bytes));  // a 2.x entry is 29 bytes

        sDataDescriptions* record = decoder->DecodeDefinitions(w.Bytes());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->descriptionCount, 1);

        // The first 8 bytes are the entry count and the entry's type. DecodeRigidBodyDef starts
        // after them, at the definition itself, and must both return the bytes it used and move
        // pos to the end.
        const char* pos = w.Bytes().data() + 8;
        sRigidBodyDef def{};
        EXPECT_EQ(decoder->DecodeRigidBodyDef(pos, w.Bytes().data() + w.Size(), def), c.bytes);
        EXPECT_EQ(pos, w.Bytes().data() + w.Size());
        ExpectBodyDef(def, TestBodyDef{"Wand", 5, 6, 1.0f, 2.0f, 3.0f}, c.version.Extras());
    }
}

TEST_F(DescriptionDecoding, NoEntriesGiveAnEmptyRecord) {
    auto decoder = MakeDecoder(2, 0);
    // A negative count is treated like zero: the caller still gets a record, with no entries, and
    // not null.
    for (int32_t count : {0, -4}) {
        SCOPED_TRACE(count);
        WireWriter w;
        w.I32(count);
        sDataDescriptions* record = decoder->DecodeDefinitions(w.Bytes());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->descriptionCount, 0);
    }
}

// The record holds marker names as pointers, so the characters need storage that outlives the
// receive buffer. Overwriting the buffer with 'x' would show up in the names if they still pointed
// into it.
TEST_F(DescriptionDecoding, MarkerNamesLiveInTheRecordsOwnCopy) {
    auto decoder = MakeDecoder(2, 0);
    std::vector<char> buffer = EncodeFullDefinitions(Version{2, 0});
    sDataDescriptions* first = decoder->DecodeDefinitions(buffer);
    ASSERT_NE(first, nullptr);

    // The receive buffer takes the next datagram; a newer record leaves the first one intact.
    std::memset(buffer.data(), 'x', buffer.size());
    WireWriter w;
    w.I32(1);
    PutMarkerSetDef(w, "Other", {"One"});
    sDataDescriptions* second = decoder->DecodeDefinitions(w.Bytes());
    ASSERT_NE(second, nullptr);
    // The second decoding must use a different record, or the checks on first below would be
    // reading the newer definitions.
    ASSERT_NE(second, first);

    const auto* set = static_cast<const sMarkerSetDef*>(first->entries[0].def);
    EXPECT_STREQ(set->markerNames[0], "LeftHip");
    EXPECT_STREQ(set->markerNames[2], "Back");
    EXPECT_STREQ(static_cast<const sMarkerSetDef*>(second->entries[0].def)->markerNames[0], "One");
}

TEST_F(DescriptionDecoding, UnknownEntryIsKeptEmptyAndEndsTheRecord) {
    auto decoder = MakeDecoder(2, 0);
    WireWriter w;
    w.I32(4);
    PutRigidBodyDef(w, MakeBodyDef(1), Version{2, 0});
    // The length of an unknown type cannot be known, so the start of the next entry cannot be
    // found either. Of the 4 announced entries the record keeps 2: the first body and this one,
    // with its type but a null def. The body written after it is not decoded.
    w.I32(7).I32(123).I32(456);  // a type nobody knows, with bytes of its own
    PutRigidBodyDef(w, MakeBodyDef(2), Version{2, 0});
    sDataDescriptions* record = decoder->DecodeDefinitions(w.Bytes());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->descriptionCount, 2);
    ExpectBodyDef(*static_cast<const sRigidBodyDef*>(record->entries[0].def), MakeBodyDef(1), true);
    EXPECT_EQ(record->entries[1].type, 7);
    EXPECT_EQ(record->entries[1].def, nullptr);
}

TEST_F(DescriptionDecoding, CapacitiesAreKeptAndTheRestIsPassedOver) {
    auto decoder = MakeDecoder(2, 0);
    // 201 entries: the first 200 are kept. The first is a skeleton of 203 bodies, of which
    // 200 are kept, and the entry after it is still found.
    WireWriter w;
    w.I32(201);
    PutSkeletonDef(w, "Big", 3, MakeBodyDefs(203), Version{2, 0});
    // The skeleton is entry 0, so body i lands in entries[i]. The last one, i = 200, is the entry
    // over the limit.
    for (int i = 1; i < 201; ++i) {
        PutRigidBodyDef(w, MakeBodyDef(i), Version{2, 0});
    }
    sDataDescriptions* record = decoder->DecodeDefinitions(w.Bytes());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->descriptionCount, 200);
    const auto* skeleton = static_cast<const sSkeletonDef*>(record->entries[0].def);
    ASSERT_EQ(skeleton->rigidBodyCount, 200);
    // MakeBodyDefs numbers its bodies from 1, so index 199, the last one kept, holds
    // MakeBodyDef(200).
    ExpectBodyDef(skeleton->rigidBodies[199], MakeBodyDef(200), true);
    ExpectBodyDef(*static_cast<const sRigidBodyDef*>(record->entries[1].def), MakeBodyDef(1), true);
    ExpectBodyDef(*static_cast<const sRigidBodyDef*>(record->entries[199].def), MakeBodyDef(199),
                  true);
    // Both limits are exceeded, by 3 bodies and by 1 entry, yet exactly one trace is expected.
    ASSERT_EQ(Traces::Log().size(), 1u);
    EXPECT_EQ(Traces::Log()[0].first, 3);
}

TEST_F(DescriptionDecoding, LongNamesAreCutToTheirField) {
    auto decoder = MakeDecoder(2, 0);
    // 400 characters exceed the name field, which keeps 255 and a terminator.
    const std::string longName(400, 'L');
    WireWriter w;
    w.I32(2);
    PutRigidBodyDef(w, TestBodyDef{longName, 1, 2, 3, 4, 5}, Version{2, 0});
    PutMarkerSetDef(w, longName, {longName});
    sDataDescriptions* record = decoder->DecodeDefinitions(w.Bytes());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->descriptionCount, 2);
    ExpectBodyDef(*static_cast<const sRigidBodyDef*>(record->entries[0].def),
                  TestBodyDef{longName.substr(0, 255), 1, 2, 3, 4, 5}, true);
    // Finding this second entry intact also shows that the decoder moved past all 400 characters
    // of the first name, not just the 255 it stored.
    const auto* set = static_cast<const sMarkerSetDef*>(record->entries[1].def);
    EXPECT_EQ(std::string(set->name), longName.substr(0, 255));
    EXPECT_EQ(std::string(set->markerNames[0]), longName);  // marker names are not fields
}

}  // namespace
