// The session on its own: what ping replies, the start-up and the stream's signs of a restart
// make of it, as one view; and the lock-free view itself under a writer that never pauses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "client/Published.h"
#include "client/ServerSession.h"

namespace ostra::client {
namespace {

sockaddr_in From(const char* address, unsigned short port) {
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr(address);
    from.sin_port = htons(port);
    return from;
}

sPeerIdentity Server(unsigned char major, unsigned char minor) {
    sPeerIdentity peer = {};
    std::memcpy(peer.appName, "Halden", 7);
    peer.appVersion[0] = 3;
    peer.protocolVersion[0] = major;
    peer.protocolVersion[1] = minor;
    return peer;
}

TEST(ServerSession, PingRepliesOfTheServerSetItsVersionAndEndpointOthersAreIgnored) {
    ServerSession session;
    in_addr server;
    server.s_addr = inet_addr("127.0.0.1");
    session.Begin(server, 1510);
    SessionView v = session.View();
    EXPECT_EQ(v.hostAddress, server.s_addr);
    EXPECT_EQ(v.commandPort, htons(1510));
    EXPECT_FALSE(v.Answered());
    EXPECT_EQ(v.connection, 1u);

    // Another address: nothing of it is taken.
    EXPECT_TRUE(session.AcceptPingReply(From("127.0.0.2", 1510), Server(2, 3)).otherHost);
    EXPECT_FALSE(session.View().versionKnown);

    // The server answers from another port than the one asked: that is where requests go.
    ServerSession::PingNews news = session.AcceptPingReply(From("127.0.0.1", 40000), Server(2, 0));
    EXPECT_FALSE(news.otherHost);
    EXPECT_FALSE(news.changed) << "the first version told is no change";
    v = session.View();
    EXPECT_TRUE(v.versionKnown);
    EXPECT_EQ(v.protocol.major, 2);
    EXPECT_EQ(v.protocol.minor, 0);
    EXPECT_EQ(v.hostVer[0], 3);
    EXPECT_EQ(v.commandPort, htons(40000));
    EXPECT_EQ(session.Endpoint().sin_port, htons(40000));

    // A restarted server of another version: the records decoded under the old one go.
    news = session.AcceptPingReply(From("127.0.0.1", 40000), Server(2, 3));
    EXPECT_TRUE(news.changed);
    EXPECT_EQ(news.was[1], 0);
    EXPECT_EQ(session.View().versionChanges, 1u);
    EXPECT_EQ(session.View().protocol.minor, 3);
    EXPECT_FALSE(session.AcceptPingReply(From("127.0.0.1", 40000), Server(2, 3)).changed);

    // Signs of a restart hold frames until the next reply; asking twice changes nothing.
    EXPECT_TRUE(session.Relearn());
    EXPECT_FALSE(session.Relearn());
    v = session.View();
    EXPECT_FALSE(v.versionKnown);
    EXPECT_TRUE(v.Answered());
    news = session.AcceptPingReply(From("127.0.0.1", 40000), Server(2, 1));
    EXPECT_TRUE(news.relearnt);
    EXPECT_TRUE(news.changed);
    EXPECT_TRUE(session.View().versionKnown);
    EXPECT_FALSE(session.View().relearning);

    sServerDescription known;
    EXPECT_TRUE(session.Connect(&known));
    EXPECT_STREQ(known.hostApp, "Halden");
    EXPECT_FALSE(session.Connect(&known)) << "connected once per connection";
    EXPECT_TRUE(session.View().connected);

    // A new connection knows nothing of the last one's server.
    in_addr other;
    other.s_addr = inet_addr("127.0.0.3");
    session.Begin(other, 1512);
    v = session.View();
    EXPECT_EQ(v.connection, 2u);
    EXPECT_FALSE(v.connected);
    EXPECT_FALSE(v.Answered());
    EXPECT_EQ(v.protocol.major, 0);
    EXPECT_EQ(session.Description(&known), 0);
    EXPECT_EQ(std::memcmp(known.hostIP, &other, 4), 0);
    EXPECT_EQ(known.hostApp[0], '\0');
}

TEST(ServerSession, NoDescriptionBeforeAServerAddressIsKnown) {
    ServerSession session;
    sServerDescription target;
    std::memset(&target, 0x5A, sizeof target);
    EXPECT_EQ(session.Description(&target), 3);
    EXPECT_EQ(static_cast<unsigned char>(target.hostApp[0]), 0x5A) << "left alone";
    EXPECT_EQ(session.Description(nullptr), 3);
}

// What a listener reads for a datagram is one write whole, however the writes fall: here
// every write fills all words with one number, so a torn read shows as two numbers.
TEST(Published, AReaderNeverSeesPartsOfTwoWrites) {
    struct Wide {
        uint32_t word[6];
    };
    Published<Wide> value(Wide{});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t n = 1; n <= 200000; ++n) {
            Wide w;
            for (uint32_t& word : w.word)
                word = n;
            value.Write(w);
        }
        done = true;
    });
    long torn = 0, reads = 0;
    uint32_t last = 0;
    bool backwards = false;
    while (!done) {
        const Wide w = value.Read();
        ++reads;
        for (uint32_t word : w.word)
            torn += word != w.word[0];
        backwards = backwards || w.word[0] < last;
        last = w.word[0];
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "over " << reads << " reads";
    EXPECT_FALSE(backwards);
    EXPECT_EQ(value.Read().word[5], 200000u);
}

}  // namespace
}  // namespace ostra::client
