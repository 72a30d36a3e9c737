// Frames and model definitions that end early or lie about their sizes: the decoders read
// only the bytes given, fail cleanly, and the next good payload decodes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/PalluxWire.h"
#include "tests/client/FrameExpect.h"
#include "tests/client/TestDecoder.h"
#include "tests/client/WireWriter.h"

using namespace ostra::client;

namespace {

// The whole text is compared for equality, so any change to the decoders' wording of this trace
// fails these tests.
const char* kExceeded = "[Client] Packet data bytes exceeded.";

// Every test here runs with the trace handler installed and judges a failed decode by two things:
// its return value and what the log holds afterwards. The log is one static vector for the
// process, so it is emptied at setup and the handler is taken out again at teardown.
class Truncation : public ::testing::Test {
protected:
    void SetUp() override { Traces::Install(); }
    void TearDown() override { Traces::Remove(); }

    // True when the log holds a single trace, at level 3, with exactly that text. The size is
    // checked first, which keeps the indexing valid on an empty log. Because one trace is the
    // limit, loops must clear the log before each decode, or the previous round's trace would make
    // the count 2.
    static bool OnlyExceededTraced() {
        return Traces::Log().size() == 1 && Traces::Log()[0].first == 3 &&
               Traces::Log()[0].second == kExceeded;
    }
};

TEST_F(Truncation, FrameCutAtEveryLengthFailsAndTheNextFrameDecodes) {
    for (Version version : {Version{1, 0}, Version{2, 1}, Version{2, 3}}) {
        SCOPED_TRACE(std::to_string(version.major) + "." + std::to_string(version.minor));
        // One decoder serves all the cuts of a version, so each decode starts from whatever the
        // failed one before it left in the frame record.
        auto decoder = MakeDecoder(version.major, version.minor);
        const TestFrame frame = MakeFullFrame(77);
        const std::vector<char> payload = EncodeFrame(frame, version);
        // Each proper prefix is tried, from 0 bytes to one byte short of the whole. At 0 the
        // decoder still gets a valid address, with a length of 0.
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            Traces::Log().clear();
            // Exactly the bytes that arrived, so a read beyond them is caught.
            const std::vector<char> part(payload.begin(), payload.begin() + cut);
            ASSERT_EQ(decoder->Decode(part), 1);
            ASSERT_TRUE(OnlyExceededTraced());
        }
        // Success returns the number of bytes read, here the full payload, where a failure returns
        // 1.
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), frame, version);
    }
}

TEST_F(Truncation, CountsThatClaimMoreThanArrivedFailTheFrame) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*lie)(TestFrame&);
    };
    // 0x7FFFFFFF is the largest signed 32-bit value, so multiplying it by an element size of 2 or
    // more would overflow 32 bits. A negative count would slip past a check that only compares
    // with an upper limit.
    const Case cases[] = {
        {"marker sets", [](TestFrame& f) { f.markerSetCountLie = 200; }},
        {"markers of a set", [](TestFrame& f) { f.markerSets[0].countLie = 1000; }},
        {"huge markers of a set", [](TestFrame& f) { f.markerSets[0].countLie = 0x7FFFFFFF; }},
        {"negative markers of a set", [](TestFrame& f) { f.markerSets[0].countLie = -1; }},
        {"loose markers", [](TestFrame& f) { f.looseCountLie = 1000; }},
        {"huge loose markers", [](TestFrame& f) { f.looseCountLie = 0x7FFFFFFF; }},
        // Nothing after the bodies that could pass for a body with too many markers.
        {"rigid bodies",
         [](TestFrame& f) {
             f.skeletons.clear();
             f.labeled.clear();
             f.bodyCountLie = 1000;
         }},
        {"skeletons", [](TestFrame& f) { f.skeletonCountLie = 100; }},
        {"segments", [](TestFrame& f) { f.skeletons[0].countLie = 1000; }},
        {"huge segments", [](TestFrame& f) { f.skeletons[0].countLie = 0x7FFFFFFF; }},
        {"negative segments", [](TestFrame& f) { f.skeletons[1].countLie = -5; }},
        {"labeled markers", [](TestFrame& f) { f.labeledCountLie = 1000; }},
    };
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    const TestFrame good = MakeFullFrame(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traces::Log().clear();
        // Built anew for each case, so one lie never carries over into the next.
        TestFrame lying = MakeFullFrame(4);
        c.lie(lying);
        EXPECT_EQ(decoder->Decode(EncodeFrame(lying, version)), 1);
        EXPECT_TRUE(OnlyExceededTraced());

        // The same decoder must take a good frame after each lie, which shows that the failed
        // decode left nothing behind that spoils the next.
        const std::vector<char> payload = EncodeFrame(good, version);
        ASSERT_EQ(decoder->Decode(payload), static_cast<int>(payload.size()));
        ExpectFrame(decoder->Stream(), good, version);
    }
}

// The receive buffer still holds an earlier, longer frame; the new datagram announces that
// length but delivers less. Only what arrived counts.
TEST_F(Truncation, HeaderThatAnnouncesMoreThanArrivedDecodesOnlyWhatArrived) {
    const Version version{2, 3};
    auto decoder = MakeDecoder(version.major, version.minor);
    const std::vector<char> payload = EncodeFrame(MakeFullFrame(5), version);
    auto datagram = std::make_unique<sDatagram>();
    datagram->Command = PLX_FRAME_OF_DATA;
    datagram->nDataBytes = static_cast<uint16_t>(payload.size());
    // All the bytes are copied, including the one that counts as not arrived. A decoder trusting
    // nDataBytes would therefore find a complete frame and succeed.
    std::memcpy(datagram->payload, payload.data(), payload.size());

    // One byte short: with a payload of 500 bytes this is the header plus 499, and the payload
    // length worked out from it must be 499, not the announced 500.
    const int received = kDatagramHeaderBytes + static_cast<int>(payload.size()) - 1;
    const int bytes = ReceivedPayloadBytes(*datagram, received);
    EXPECT_EQ(bytes, static_cast<int>(payload.size()) - 1);
    // Called on the datagram's own buffer rather than through Decode, since the stale last byte
    // has to stay in memory behind the given length.
    EXPECT_EQ(decoder->DecodeFrame(datagram->payload, bytes, &decoder->Stream()), 1);
    EXPECT_TRUE(OnlyExceededTraced());
}

TEST_F(Truncation, DefinitionsCutAtEveryLengthGiveNoRecord) {
    for (Version version : {Version{1, 0}, Version{2, 0}}) {
        SCOPED_TRACE(version.major);
        auto decoder = MakeDecoder(version.major, version.minor);
        const std::vector<char> payload = EncodeFullDefinitions(version);
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            Traces::Log().clear();
            const std::vector<char> part(payload.begin(), payload.begin() + cut);
            ASSERT_EQ(decoder->DecodeDefinitions(part), nullptr);
            ASSERT_TRUE(OnlyExceededTraced());
        }
        // The decoder keeps ownership of this record and releases it when it goes, so the test
        // must not free it.
        sDataDescriptions* record = decoder->DecodeDefinitions(payload);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->descriptionCount, 3);
    }
}

TEST_F(Truncation, DefinitionCountsThatClaimMoreThanArrivedGiveNoRecord) {
    const Version version{2, 0};
    struct Case {
        const char* what;
        std::vector<char> payload;
    };
    // Starts a payload that announces the given number of entries but holds one valid rigid body.
    // The writer is returned so that a case can append a broken second entry, which is reached
    // only after the first has decoded.
    auto entries = [](int32_t count) {
        WireWriter w;
        w.I32(count);
        PutRigidBodyDef(w, MakeBodyDef(1), Version{2, 0});
        return w;
    };
    std::vector<Case> cases;
    // 150 entries are announced and the data ends after the first.
    cases.push_back({"entries", entries(150).Bytes()});
    {
        WireWriter w = entries(2);
        // The second entry claims 2147483647 names and a single one follows.
        w.I32(0).Text("set").I32(0x7FFFFFFF).Text("a");
        cases.push_back({"marker names", w.Bytes()});
    }
    {
        WireWriter w = entries(2);
        w.I32(0).Text("set").I32(-1);
        cases.push_back({"negative marker names", w.Bytes()});
    }
    {
        WireWriter w = entries(2);
        // Here too one real body follows the huge count, so the data runs out after a valid
        // element rather than right at the count.
        w.I32(2).Text("skeleton").I32(1).I32(0x7FFFFFFF);
        PutBodyDef(w, MakeBodyDef(1), version);
        cases.push_back({"skeleton bodies", w.Bytes()});
    }
    {
        WireWriter w = entries(2);
        w.I32(2).Text("skeleton").I32(1).I32(-2);
        cases.push_back({"negative skeleton bodies", w.Bytes()});
    }
    {
        WireWriter w = entries(2);
        // The 12 bytes are the letters alone, without the literal's closing zero, so a search for
        // the end of the name meets the end of the buffer first.
        w.I32(1).Raw("unterminated", 12);
        cases.push_back({"unterminated name", w.Bytes()});
    }
    auto decoder = MakeDecoder(version.major, version.minor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traces::Log().clear();
        EXPECT_EQ(decoder->DecodeDefinitions(c.payload), nullptr);
        EXPECT_TRUE(OnlyExceededTraced());
    }
}

}  // namespace
