// The client's own datagrams, byte for byte, and reading received datagrams.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/PalluxWire.h"
#include "tests/client/FuzzInput.h"

using namespace ostra::client;

namespace {

// Copies the first `bytes` bytes of the datagram as they lie in memory, header included, so a test
// compares the struct's real layout with literal bytes. `bytes` is the size a builder returned and
// must not exceed sizeof(sDatagram).
std::vector<unsigned char> Sent(const sDatagram& datagram, int bytes) {
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&datagram);
    return std::vector<unsigned char>(first, first + bytes);
}

std::unique_ptr<sDatagram> NewDatagram() {
    auto datagram = std::make_unique<sDatagram>();
    // The fill is not zero on purpose: a byte that a builder counts in its size but forgets to
    // write shows up as 0xCD instead of passing for a zero.
    std::memset(datagram.get(), 0xCD, sizeof(sDatagram));  // what was there before
    return datagram;
}

TEST(WireDatagrams, PingIs268BytesNamingTheLibraryAndItsVersion) {
    auto datagram = NewDatagram();
    const unsigned char version[4] = {2, 4, 0, 0};
    const int bytes = BuildPing(*datagram, version);
    ASSERT_EQ(bytes, 268);

    // Header 00 00 08 01, "PalluxLib" and its NUL (10 bytes), 246 zeros, two versions.
    std::vector<unsigned char> expected(268, 0x00);
    // The payload is 256 + 4 + 4 = 264 bytes, which is 0x0108, so the little-endian length field
    // reads 08 01. The command before it is 0 and stays as the vector was filled.
    expected[2] = 0x08;
    expected[3] = 0x01;
    std::memcpy(&expected[4], "PalluxLib", 9);
    const unsigned char versions[8] = {2, 4, 0, 0, 2, 4, 0, 0};
    // The versions start at 260: 4 header bytes plus the name field of 256.
    std::memcpy(&expected[260], versions, 8);
    EXPECT_EQ(Sent(*datagram, bytes), expected);
}

TEST(WireDatagrams, RequestsWithoutPayloadAreFourBytes) {
    auto datagram = NewDatagram();
    int bytes = BuildModelDefinitionRequest(*datagram);
    EXPECT_EQ(Sent(*datagram, bytes), (std::vector<unsigned char>{0x04, 0x00, 0x00, 0x00}));
    // Built over the previous request in the same datagram, so the command has to be overwritten,
    // not just set once.
    bytes = BuildFrameRequest(*datagram);
    EXPECT_EQ(Sent(*datagram, bytes), (std::vector<unsigned char>{0x06, 0x00, 0x00, 0x00}));
}

TEST(WireDatagrams, TextsTravelWithTheirNul) {
    auto datagram = NewDatagram();
    int bytes = BuildTextRequest(*datagram, "abc");
    // nDataBytes counts the NUL: "abc" announces 4 and takes 8 bytes with the header, while the
    // empty text below still announces 1 and takes 5.
    EXPECT_EQ(Sent(*datagram, bytes),
              (std::vector<unsigned char>{0x02, 0x00, 0x04, 0x00, 'a', 'b', 'c', 0x00}));
    bytes = BuildMessageString(*datagram, "");
    EXPECT_EQ(Sent(*datagram, bytes), (std::vector<unsigned char>{0x08, 0x00, 0x01, 0x00, 0x00}));
}

TEST(WireDatagrams, TextThatDoesNotFitSixteenBitsIsNotBuilt) {
    auto datagram = NewDatagram();
    const std::string longest(kMaxWireText, 'x');
    // The longest text and its NUL fill the 16-bit length exactly: 65534 characters plus 1 make
    // 65535, and the NUL lands at index 65534.
    EXPECT_EQ(BuildTextRequest(*datagram, longest.c_str()), 4 + 65535);
    EXPECT_EQ(datagram->nDataBytes, 65535);
    EXPECT_EQ(datagram->payload[65534], '\0');

    // Too long or missing: nothing to send, and the datagram keeps what it held.
    const std::string tooLong(kMaxWireText + 1, 'y');
    EXPECT_EQ(BuildTextRequest(*datagram, tooLong.c_str()), 0);
    EXPECT_EQ(BuildMessageString(*datagram, nullptr), 0);
    // Both refusals must come before the first write: a command of the message string, or a 'y' in
    // the payload, would mean that a refused call had already changed the datagram.
    EXPECT_EQ(datagram->Command, PLX_TEXT_REQUEST);
    EXPECT_EQ(datagram->nDataBytes, 65535);
    EXPECT_EQ(datagram->payload[0], 'x');
}

TEST(WireReceive, PayloadLengthIsNeverMoreThanArrived) {
    struct Case {
        int nDataBytes;
        int received;
        int expected;
    };
    // The expected value is the smaller of nDataBytes and received - 4, but not below 0: 60
    // received bytes leave 56 of the 100 announced, and 3 - 4 = -1 becomes 0.
    const Case cases[] = {
        {100, 104, 100},  // as announced
        {100, 60, 56},    // announced more than arrived
        {10, 104, 10},    // trailing bytes are not payload
        {65535, 4, 0},    // header only
        {7, 3, 0},        // not even a header
        {7, -1, 0},       // receive error
        {65535, 65539, 65535},
    };
    auto datagram = NewDatagram();
    for (const Case& c : cases) {
        datagram->nDataBytes = static_cast<uint16_t>(c.nDataBytes);
        EXPECT_EQ(ReceivedPayloadBytes(*datagram, c.received), c.expected)
            << "nDataBytes " << c.nDataBytes << ", received " << c.received;
    }
}

TEST(WireReceive, PeerIdentityNeedsAllItsBytesAndEndsItsName) {
    auto datagram = NewDatagram();
    sPeerIdentity identity;
    std::memset(&identity, 0x5A, sizeof identity);
    // One byte short of the 264 that an identity takes. The payload holds 0xCD here, so even a
    // partial copy would change the 0x5A checked next.
    EXPECT_FALSE(ReadPeerIdentity(*datagram, 263, identity));
    EXPECT_EQ(identity.appName[0], 0x5A);  // untouched

    std::memset(datagram->payload, 'n', 256);  // a name without a NUL in its field
    // The two versions differ, so reading them in the wrong order would fail the checks below.
    const unsigned char versions[8] = {3, 1, 0, 7, 2, 3, 0, 0};
    std::memcpy(datagram->payload + 256, versions, 8);
    ASSERT_TRUE(ReadPeerIdentity(*datagram, 264, identity));
    // All 256 bytes of the field were 'n', so the reader has to give up the last one for the NUL,
    // which leaves 255.
    EXPECT_EQ(std::strlen(identity.appName), 255u);
    EXPECT_EQ(std::vector<unsigned char>(identity.appVersion, identity.appVersion + 4),
              (std::vector<unsigned char>{3, 1, 0, 7}));
    EXPECT_EQ(std::vector<unsigned char>(identity.protocolVersion, identity.protocolVersion + 4),
              (std::vector<unsigned char>{2, 3, 0, 0}));
}

// The fuzz targets' input format carries a payload as large as a datagram announces, with
// the clearing flag apart from the length.
TEST(FuzzInput, ChunksReachTheLargestPayloadWithTheirFlag) {
    std::vector<char> input;
    const std::vector<char> big(0xFFFF, 'x'), small(3, 'y');
    ostra::client::AppendFuzzChunk(input, 2, 3, big, true);
    ostra::client::AppendFuzzChunk(input, 1, 0, small);
    ostra::client::AppendFuzzChunk(input, 2, 1, std::vector<char>(0x10000, 'z'));  // cut to fit
    // Takes five bytes off the third payload, after its length was written, so that chunk
    // announces 0xFFFF bytes but only 65530 remain; the splitter must return those rather than
    // drop the chunk or read on.
    input.resize(input.size() - 5);  // the last chunk ends early
    const auto chunks =
        ostra::client::SplitFuzzInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Stops the test on a wrong count, since the checks below index all three chunks.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].major, 2);
    EXPECT_EQ(chunks[0].minor, 3);
    EXPECT_TRUE(chunks[0].clearFirst);
    EXPECT_EQ(chunks[0].size, 0xFFFFu);
    EXPECT_EQ(chunks[0].payload[0xFFFE], 'x');
    EXPECT_FALSE(chunks[1].clearFirst);
    EXPECT_EQ(std::string(chunks[1].payload, chunks[1].size), "yyy");
    EXPECT_EQ(chunks[2].size, 0xFFFFu - 5);
}

}  // namespace
