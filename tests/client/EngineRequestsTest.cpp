// The requests: text requests and their replies, model definitions, single frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "EngineFixtures.h"
#include "net/ProcessCounts.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

using namespace testwire;

Bytes TextPayload(const std::string& text) {
    return ToBytes(WireWriter().Text(text).Bytes());
}

class Requests : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        s.reset(new Session(GetParam()));
        s->server.AnswerPings(2, 3);
        ASSERT_EQ(s->Start(), 0);
        ASSERT_TRUE(WaitConnected(s->client));
    }
    std::unique_ptr<Session> s;
};

INSTANTIATE_TEST_SUITE_P(Modes, Requests, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(Requests, TextRequestOutcomes) {
    struct Case {
        const char* name;
        uint16_t replyCommand;  // 0xFFFF: no reply
        int result;
        bool replyCleared;  // result 3 and 4 clear the reply pointer; 1 leaves it
        const char* trace;
    };
    const Case cases[] = {
        {"text reply", kTextReply, 0, false, "[Client] Requesting: abc"},
        {"unrecognised", kUnrecognizedRequest, 4, true,
         "[Client] Server returned PLX_UNRECOGNIZED_REQUEST."},
        {"frame reply", kFrameOfData, 1, false, "[Client] internal error processing request."},
        {"no reply", 0xFFFF, 3, true, "[Client] Requesting: abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->traces.Clear();
        const size_t before = s->server.Requests(kTextRequest).size();
        if (c.replyCommand == kTextReply) {
            s->server.Answer(kTextRequest, Datagram(kTextReply, TextPayload("hello")));
        } else if (c.replyCommand == kFrameOfData) {
            s->server.Answer(kTextRequest, TestFrame(5, 2, 3));
        } else if (c.replyCommand == kUnrecognizedRequest) {
            s->server.Answer(kTextRequest, Datagram(kUnrecognizedRequest, {}));
        } else {
            s->server.On(kTextRequest, nullptr);
        }
        char sentinel = 0;
        void* reply = &sentinel;
        int bytes = -1;
        const long long ms = ElapsedMs(
            [&] { EXPECT_EQ(s->client.SendMessageAndWait("abc", &reply, &bytes), c.result); });
        EXPECT_TRUE(s->traces.Contains(c.trace, 4));
        if (c.result == 0) {
            ASSERT_EQ(bytes, 6);
            EXPECT_STREQ(static_cast<char*>(reply), "hello");
        } else {
            EXPECT_EQ(bytes, 0);
            EXPECT_EQ(reply, c.replyCleared ? nullptr : &sentinel);
        }
        // Ten tries of 20 ms without a reply, each sending the request again.
        const size_t expected = before + (c.result == 3 ? 10u : 1u);
        EXPECT_TRUE(WaitUntil([&] { return s->server.Requests(kTextRequest).size() >= expected; }));
        const auto requests = s->server.Requests(kTextRequest);
        EXPECT_EQ(requests.size(), expected);
        if (c.result == 3) {
            EXPECT_GE(ms, 180);
        }
        EXPECT_EQ(requests.back().bytes, (Bytes{2, 0, 4, 0, 'a', 'b', 'c', 0}));
    }
}

TEST_P(Requests, ReplyBytesStayValidUntilTheNextRequest) {
    s->server.Answer(kTextRequest, Datagram(kTextReply, TextPayload("first")));
    void* reply = nullptr;
    int bytes = 0;
    ASSERT_EQ(s->client.SendMessageAndWait("x", 5, 100, &reply, &bytes), 0);
    // Later datagrams on the command socket do not touch the reply the caller holds.
    ASSERT_TRUE(
        s->server.command.SendTo(s->server.Client(), Datagram(kTextReply, TextPayload("unasked"))));
    ASSERT_TRUE(s->server.command.SendTo(s->server.Client(), TestFrame(9, 2, 3)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(bytes, 6);
    EXPECT_STREQ(static_cast<char*>(reply), "first");
}

// A server that answers each text request with "re:" and its text, every answer the same
// time late: longer than one try's wait, so each request is sent twice and answered twice.
class LateAnswers {
public:
    explicit LateAnswers(FakeServer& server, int lateMs) : lateMs_(lateMs) {
        server.On(kTextRequest, [this](const Received& request, UdpPeer& peer) {
            const std::string text(request.bytes.begin() + 4, request.bytes.end() - 1);
            std::lock_guard<std::mutex> hold(lock_);
            due_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs_),
                            request.from, Datagram(kTextReply, TextPayload("re:" + text)), &peer});
        });
        // Bounded: sends what is due until the test is done, for 10 s at most.
        sender_ = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done_ && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard<std::mutex> hold(lock_);
                while (!due_.empty() && due_.front().at <= std::chrono::steady_clock::now()) {
                    due_.front().peer->SendTo(due_.front().to, due_.front().reply);
                    due_.pop_front();
                }
            }
        });
    }
    ~LateAnswers() {
        done_ = true;
        sender_.join();
    }

private:
    struct Due {
        std::chrono::steady_clock::time_point at;
        sockaddr_in to;
        Bytes reply;
        UdpPeer* peer;
    };
    const int lateMs_;
    std::mutex lock_;
    std::deque<Due> due_;
    std::atomic<bool> done_{false};
    std::thread sender_;
};

TEST_P(Requests, AReplyToAnEarlierTryIsNotTheNextRequestsAnswer) {
    LateAnswers server(s->server, 30);
    for (const char* text : {"one", "two", "three", "four"}) {
        SCOPED_TRACE(text);
        void* reply = nullptr;
        int bytes = 0;
        ASSERT_EQ(s->client.SendMessageAndWait(text, 10, 20, &reply, &bytes), 0);
        EXPECT_EQ(std::string(static_cast<char*>(reply)), std::string("re:") + text);
    }
    EXPECT_TRUE(s->traces.Contains(
        "[Client] Reply dropped: it answers an earlier try of an earlier request.", 4));
}

TEST_P(Requests, ZeroTriesAndUnsendableTextsReturnThreeAtOnce) {
    const std::string tooLong(70000, 'q');
    for (const std::string& text : {std::string("abc"), tooLong}) {
        char sentinel = 0;
        void* reply = &sentinel;
        int bytes = -1;
        const int tries = text.size() > 3 ? 5 : 0;
        const long long ms = ElapsedMs([&] {
            EXPECT_EQ(s->client.SendMessageAndWait(text.c_str(), tries, 100, &reply, &bytes), 3);
        });
        EXPECT_LT(ms, 50);
        EXPECT_EQ(reply, nullptr);
        EXPECT_EQ(bytes, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s->server.Requests(kTextRequest).empty());
}

TEST_P(Requests, LongRequestTraceIsCutToItsLine) {
    const std::string text(400, 'r');
    void* reply = nullptr;
    int bytes = 0;
    s->client.SendMessageAndWait(text.c_str(), 1, 1, &reply, &bytes);
    const std::string line = s->traces.FindPrefix("[Client] Requesting: ");
    EXPECT_EQ(line, "[Client] Requesting: " + std::string(255 - 21, 'r'));
    // The request itself goes whole.
    ASSERT_TRUE(WaitUntil([&] { return !s->server.Requests(kTextRequest).empty(); }));
    EXPECT_EQ(s->server.Requests(kTextRequest).back().bytes.size(), 4u + 401u);
}

TEST_P(Requests, RepliesFromAnotherHostAreIgnored) {
    if (ostra::test::RunningUnderWine())
        GTEST_SKIP() << ostra::test::kWineHasOneLoopbackSource;
    UdpPeer otherHost("127.0.0.2");
    s->server.On(kTextRequest, [&](const Received& d, UdpPeer&) {
        otherHost.SendTo(d.from, Datagram(kTextReply, TextPayload("forged")));
    });
    void* reply = nullptr;
    int bytes = 0;
    EXPECT_EQ(s->client.SendMessageAndWait("abc", 3, 50, &reply, &bytes), 3);
    EXPECT_EQ(reply, nullptr);
    // The listener may still be at the forged replies when the request has given up.
    EXPECT_TRUE(WaitUntil(
        [&] { return s->traces.Contains("[Client] Ignoring packet from 127.0.0.2", 4); }));
    s.reset();  // the server's handler uses otherHost
}

TEST_P(Requests, ModelDefinitions) {
    sDataDescriptions* models = reinterpret_cast<sDataDescriptions*>(&models);  // sentinel
    sDataDescriptions* const sentinel = models;
    // A silent server: three tries of 100 ms, each a bare 04 00 00 00.
    const long long ms = ElapsedMs([&] { EXPECT_EQ(s->client.GetDataDescriptions(&models), 0); });
    EXPECT_GE(ms, 280);
    EXPECT_EQ(models, sentinel);
    EXPECT_TRUE(s->traces.Contains(
        "[Client] Request model definiton received no response from server.", 3));
    ASSERT_TRUE(WaitUntil([&] { return s->server.Requests(kModelDefinitionRequest).size() >= 3; }));
    const auto asked = s->server.Requests(kModelDefinitionRequest);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].bytes, (Bytes{4, 0, 0, 0}));

    s->server.Answer(kModelDefinitionRequest,
                     Datagram(kModelDefinition, ModelDefinitionPayload({7, 8, 9}, 2)));
    ASSERT_EQ(s->client.GetDataDescriptions(&models), 3);
    sDataDescriptions* const first = models;
    ASSERT_EQ(first->entries[0].type, DESC_RIGID_BODY);
    EXPECT_STREQ(static_cast<sRigidBodyDef*>(first->entries[0].def)->name, "Body7");

    // A newer definition is a new record; the first stays as it was.
    s->server.Answer(kModelDefinitionRequest,
                     Datagram(kModelDefinition, ModelDefinitionPayload({4}, 2)));
    ASSERT_EQ(s->client.GetDataDescriptions(&models), 1);
    EXPECT_NE(models, first);
    EXPECT_EQ(first->descriptionCount, 3);
    EXPECT_EQ(static_cast<sRigidBodyDef*>(first->entries[2].def)->id, 9);
}

// The network cannot make the engine keep definitions nobody asked for. One 2,608-byte
// datagram of 200 empty skeleton entries would decode into 11 MB (200 definitions of 55 KB).
TEST_P(Requests, ModelDefinitionsNobodyAskedForAreNotKept) {
    WireWriter entries;
    entries.I32(200);
    for (int i = 0; i < 200; ++i)
        entries.I32(2).Text("").I32(i).I32(0);
    const Bytes unasked = Datagram(kModelDefinition, ToBytes(entries.Bytes()));
    ASSERT_EQ(unasked.size(), 2608u);
    const char* dropped = "[Client] Model definition dropped: no request is waiting for one.";

    const long long before = nettest::HeldMemoryBytes();
    ASSERT_GT(before, 0);
    constexpr long long kMegabyte = 1 << 20;
    long long grown = 0;
    // In batches that the receive buffer holds; the flood stops early if memory runs away.
    for (int sent = 0; sent < 1000 && grown < 64 * kMegabyte;) {
        for (int i = 0; i < 100; ++i, ++sent)
            ASSERT_TRUE(s->server.command.SendTo(s->server.Client(), unasked));
        EXPECT_TRUE(WaitUntil([&] { return s->traces.Count(dropped, 4) >= sent; }, 5000))
            << sent << " sent, " << s->traces.Count(dropped, 4) << " dropped";
        grown = nettest::HeldMemoryBytes() - before;
    }
    EXPECT_EQ(s->traces.Count(dropped, 4), 1000);
    EXPECT_LT(grown, 4 * kMegabyte);

    s->server.Answer(kModelDefinitionRequest,
                     Datagram(kModelDefinition, ModelDefinitionPayload({5, 6}, 2)));
    sDataDescriptions* models = nullptr;
    ASSERT_EQ(s->client.GetDataDescriptions(&models), 2);
    EXPECT_EQ(static_cast<sRigidBodyDef*>(models->entries[1].def)->id, 6);
}

// A request takes exactly one record: the server's second answer to the same request (it
// answers each try) is not decoded, and a definition that wakes a text request makes none.
TEST_P(Requests, ARequestKeepsTheOneRecordItReturns) {
    s->server.On(kModelDefinitionRequest, [](const Received& d, UdpPeer& p) {
        const Bytes reply = Datagram(kModelDefinition, ModelDefinitionPayload({3}, 2));
        p.SendTo(d.from, reply);
        p.SendTo(d.from, reply);
    });
    sDataDescriptions* models = nullptr;
    ASSERT_EQ(s->client.GetDataDescriptions(&models), 1);
    ASSERT_TRUE(s->traces.WaitFor(
        "[Client] Model definition dropped: no request is waiting for one.", 2000));

    s->server.Answer(kTextRequest, Datagram(kModelDefinition, ModelDefinitionPayload({4}, 2)));
    void* reply = nullptr;
    int bytes = 0;
    EXPECT_EQ(s->client.SendMessageAndWait("models?", 3, 100, &reply, &bytes), 1);
    sDataDescriptions* again = models;
    ASSERT_EQ(s->client.GetDataDescriptions(&again), 1);
    EXPECT_NE(again, models) << "a new request, a new record";
    EXPECT_EQ(static_cast<sRigidBodyDef*>(models->entries[0].def)->id, 3) << "still valid";
}

TEST_P(Requests, SingleFrames) {
    const long long ms = ElapsedMs([&] { EXPECT_EQ(s->client.GetLastFrameOfData(), nullptr); });
    EXPECT_GE(ms, 480);
    ASSERT_EQ(s->server.Requests(kFrameRequest).at(0).bytes, (Bytes{6, 0, 0, 0}));

    s->server.Answer(kFrameRequest, TestFrame(77, 2, 3, 4));
    sFrameOfMocapData* frame = s->client.GetLastFrameOfData();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameNumber, 77);
    EXPECT_EQ(frame->rigidBodyCount, 4);
    EXPECT_EQ(frame->skeletonCount, 1);
    s->server.Answer(kFrameRequest, TestFrame(78, 2, 3, 4));
    EXPECT_EQ(s->client.GetLastFrameOfData(), frame);
    EXPECT_EQ(frame->frameNumber, 78);
    EXPECT_EQ(s->frames.Count(), 0u) << "a frame reply is not a stream frame";
}

TEST_P(Requests, MessageStringIsSentWithoutWaiting) {
    const long long ms = ElapsedMs([&] {
        s->client.SendMessageA("note");
        s->client.SendMessage1("again");
    });
    EXPECT_LT(ms, 50);
    ASSERT_TRUE(s->server.command.WaitForCount(3, 2000));  // ping and two messages
    const auto messages = s->server.Requests(kMessageString);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].bytes, (Bytes{8, 0, 5, 0, 'n', 'o', 't', 'e', 0}));
}

}  // namespace
}  // namespace ostra::client
