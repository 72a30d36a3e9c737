// The requests: text requests and their replies, model definitions, single frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "EngineFixtures.h"
#include "client/ClientMessages.h"
#include "net/ProcessCounts.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

using namespace testwire;

Bytes TextPayload(const std::string& text) {
    return ToBytes(WireWriter().Text(text).Bytes());
}

// The parameter is the mode handed to the session: 0 for multicast, 1 for unicast.
class Requests : public ::testing::TestWithParam<int> {
protected:
    // The ping answer must be set before Start, because starting sends the ping and the wait below
    // needs its reply. A failed assertion here makes gtest skip the test body, so the tests can
    // rely on a connected client.
    void SetUp() override {
        s.reset(new Session(GetParam()));
        s->server.AnswerPings(2, 3);
        ASSERT_EQ(s->Start(), 0);
        ASSERT_TRUE(WaitConnected(s->client));
    }
    // Held by pointer because the mode is known only in SetUp, and so that a test can end the
    // session before its own locals go out of scope.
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
    // The cases run in order on one connected session, and the server keeps the requests of the
    // earlier ones. The cases therefore count from `before`: the totals expected are 1, 2, 3 and
    // then 3 + 10 = 13.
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
            // Takes away the frame answer left by the previous case; with it in place the call
            // would return 1 instead of running out of tries.
            s->server.On(kTextRequest, nullptr);
        }
        // The address of a local is a value the client cannot produce, so a pointer left alone can
        // be told from one set to null. In the same way -1 shows whether the byte count was
        // written.
        char sentinel = 0;
        void* reply = &sentinel;
        int bytes = -1;
        const long long ms = ElapsedMs(
            [&] { EXPECT_EQ(s->client.SendMessageAndWait("abc", &reply, &bytes), c.result); });
        EXPECT_TRUE(s->traces.Contains(c.trace, 4));
        if (c.result == 0) {
            // Five letters and the closing NUL: the count includes the terminator.
            ASSERT_EQ(bytes, 6);
            EXPECT_STREQ(static_cast<char*>(reply), "hello");
        } else {
            EXPECT_EQ(bytes, 0);
            EXPECT_EQ(reply, c.replyCleared ? nullptr : &sentinel);
        }
        // Ten tries of 20 ms without a reply, each sending the request again.
        const size_t expected = before + (c.result == 3 ? 10u : 1u);
        // The client may give up before the server has recorded the last try, so wait for the
        // count first. The equality check after it then catches a try too many.
        EXPECT_TRUE(WaitUntil([&] { return s->server.Requests(kTextRequest).size() >= expected; }));
        const auto requests = s->server.Requests(kTextRequest);
        EXPECT_EQ(requests.size(), expected);
        if (c.result == 3) {
            // Ten waits of 20 ms make 200; the bound sits a little lower to allow for timer
            // rounding.
            EXPECT_GE(ms, 180);
        }
        // Command 2 and payload length 4, both 16 bits with the low byte first, then the text. The
        // length counts the NUL but not the four header bytes.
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
    // Nothing signals that these two datagrams were handled, so give the listener time to take
    // them before looking at the held reply again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(bytes, 6);
    EXPECT_STREQ(static_cast<char*>(reply), "first");
}

// A server that answers each text request with "re:" and its text, after a delay that its
// script gives for each try of each request (counted per text), or not at all (a lost try).
class ScriptedAnswers {
public:
    static constexpr int kLost = -1;
    // Milliseconds after the try (kLost: no answer), by request text and try (0 first).
    using Script = std::function<int(const std::string& text, int attempt)>;

    ScriptedAnswers(FakeServer& server, Script script) : script_(std::move(script)) {
        server.On(kTextRequest, [this](const Received& request, UdpPeer& peer) {
            const std::string text(request.bytes.begin() + 4, request.bytes.end() - 1);
            std::lock_guard<std::mutex> hold(lock_);
            const int delay = script_(text, tries_[text]++);
            if (delay == kLost)
                return;
            due_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay),
                            request.from, Datagram(kTextReply, TextPayload("re:" + text)), &peer});
            std::stable_sort(due_.begin(), due_.end(),
                             [](const Due& a, const Due& b) { return a.at < b.at; });
        });
        // Bounded: sends what is due until the test is done, for 20 s at most.
        sender_ = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done_ && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                std::lock_guard<std::mutex> hold(lock_);
                while (!due_.empty() && due_.front().at <= std::chrono::steady_clock::now()) {
                    due_.front().peer->SendTo(due_.front().to, due_.front().reply);
                    due_.pop_front();
                }
            }
        });
    }
    ~ScriptedAnswers() {
        done_ = true;
        sender_.join();
    }
    int Tries(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        return tries_[text];
    }

private:
    struct Due {
        std::chrono::steady_clock::time_point at;
        sockaddr_in to;
        Bytes reply;
        // Borrowed from the handler's argument, not owned; the sender thread uses it after the
        // handler has returned.
        UdpPeer* peer;
    };
    Script script_;
    std::mutex lock_;
    std::map<std::string, int> tries_;
    std::deque<Due> due_;
    // Atomic because the sender reads it in its loop condition without holding the lock.
    std::atomic<bool> done_{false};
    std::thread sender_;
};

// Every request returns its own reply, whatever the server lost or answered late before.
TEST_P(Requests, EachRequestGetsItsOwnReply) {
    struct Step {
        const char* text;
        int tries;
        int waitMs;
    };
    struct Case {
        const char* name;
        ScriptedAnswers::Script script;
        std::vector<Step> steps;
        bool someDropped;  // a second answer of a retried request is dropped
    };
    const Case cases[] = {
        // The first try of each "lost" request goes missing, the second is answered at once;
        // the quick request after it, sent once, is answered 0.1 ms after it was sent.
        {"a lost first try",
         [](const std::string& text, int attempt) {
             return text.rfind("lost", 0) == 0 && attempt == 0 ? ScriptedAnswers::kLost : 0;
         },
         {{"lost1", 10, 20}, {"quick1", 1, 50}, {"lost2", 10, 20}, {"quick2", 1, 50}},
         false},
        // Answered 70 ms after each try, tries 50 ms apart: answered twice. Then a fast one,
        // which waits long enough to see the slow one's second answer.
        {"a slow request then a fast one",
         [](const std::string& text, int) { return text.rfind("slow", 0) == 0 ? 70 : 0; },
         {{"slow1", 5, 50}, {"fast1", 3, 200}, {"slow2", 5, 50}, {"fast2", 3, 200}},
         true},
        // Every answer 30 ms late, tries 20 ms apart: each request is sent twice and answered
        // twice, and the second answer comes while the next request would be waiting.
        {"every answer later than a try",
         [](const std::string&, int) { return 30; },
         {{"one", 10, 20}, {"two", 10, 20}, {"three", 10, 20}, {"four", 10, 20}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->traces.Clear();
        ScriptedAnswers server(s->server, c.script);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.text);
            void* reply = nullptr;
            int bytes = 0;
            const int result =
                s->client.SendMessageAndWait(step.text, step.tries, step.waitMs, &reply, &bytes);
            EXPECT_EQ(result, 0);
            if (result == 0) {
                EXPECT_EQ(std::string(static_cast<char*>(reply)), std::string("re:") + step.text);
            }
        }
        EXPECT_EQ(s->traces.Contains(kTraceLateReply, 4), c.someDropped);
        s->server.On(kTextRequest, nullptr);
    }
}

// Unicast: the data callback runs on the thread that receives replies, so a request made in
// it fails at once with a level-3 trace. Multicast: the replies come on another thread and it
// is answered.
TEST_P(Requests, ARequestInsideTheDataCallback) {
    const bool unicast = GetParam() != 0;
    s->server.Answer(kTextRequest, Datagram(kTextReply, TextPayload("answered")));
    struct Probe {
        PalluxClient* client;
        std::atomic<int> result{-1};
        std::atomic<long long> ms{-1};
        std::string reply;
    } probe;
    probe.client = &s->client;
    s->client.SetDataCallback(
        [](sFrameOfMocapData*, void* user) {
            Probe& p = *static_cast<Probe*>(user);
            if (p.result != -1)
                return;
            void* reply = nullptr;
            int bytes = 0;
            int result = 0;
            p.ms = ElapsedMs(
                [&] { result = p.client->SendMessageAndWait("q", 5, 100, &reply, &bytes); });
            if (result == 0)
                p.reply = static_cast<char*>(reply);
            p.result = result;
        },
        &probe);
    const Bytes frame = TestFrame(1, 2, 3);
    ASSERT_TRUE(unicast ? s->server.StreamToClient(frame)
                        : s->server.Multicast(s->dataPort, frame));
    ASSERT_TRUE(WaitUntil([&] { return probe.result != -1; }, 3000));
    if (unicast) {
        EXPECT_EQ(probe.result, 3);
        EXPECT_LT(probe.ms, 50);
        EXPECT_TRUE(s->traces.Contains(kTraceRequestInCallback, 3));
        EXPECT_TRUE(s->server.Requests(kTextRequest).empty());
    } else {
        EXPECT_EQ(probe.result, 0);
        EXPECT_EQ(probe.reply, "answered");
    }
}

TEST_P(Requests, ZeroTriesAndUnsendableTextsReturnThreeAtOnce) {
    // More than a UDP datagram can carry, and more than the 16-bit length in the header can state.
    const std::string tooLong(70000, 'q');
    for (const std::string& text : {std::string("abc"), tooLong}) {
        char sentinel = 0;
        void* reply = &sentinel;
        int bytes = -1;
        // The short text gets no tries and the long one gets five, so each has just one reason to
        // fail. Finishing in under 50 ms then shows that not even one wait of 100 ms took place.
        const int tries = text.size() > 3 ? 5 : 0;
        const long long ms = ElapsedMs([&] {
            EXPECT_EQ(s->client.SendMessageAndWait(text.c_str(), tries, 100, &reply, &bytes), 3);
        });
        EXPECT_LT(ms, 50);
        EXPECT_EQ(reply, nullptr);
        EXPECT_EQ(bytes, 0);
    }
    // Gives a datagram sent by mistake time to arrive before the record is checked for being
    // empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s->server.Requests(kTextRequest).empty());
}

TEST_P(Requests, LongRequestTraceIsCutToItsLine) {
    const std::string text(400, 'r');
    void* reply = nullptr;
    int bytes = 0;
    s->client.SendMessageAndWait(text.c_str(), 1, 1, &reply, &bytes);
    const std::string line = s->traces.FindPrefix("[Client] Requesting: ");
    // The prefix is 21 characters long, so 234 of the 400 letters fit in a line of 255.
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
    // The forged answer goes out for every try, so a result of 3 means the replies were refused;
    // the trace below confirms that they did arrive.
    EXPECT_EQ(s->client.SendMessageAndWait("abc", 3, 50, &reply, &bytes), 3);
    EXPECT_EQ(reply, nullptr);
    // The listener may still be at the forged replies when the request has given up.
    EXPECT_TRUE(WaitUntil(
        [&] { return s->traces.Contains("[Client] Ignoring packet from 127.0.0.2", 4); }));
    s.reset();  // the server's handler uses otherHost
}

TEST_P(Requests, ModelDefinitions) {
    // A non-null value that no record can have, to show that a request without an answer returns 0
    // and leaves the caller's pointer alone.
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
    // Reads the last entry of the old record after the new one has arrived: id 9 from {7, 8, 9}
    // would be lost if the client reused the memory.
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
    // Waits until the second answer has been dropped, so that it cannot still be on its way when
    // the next requests start.
    ASSERT_TRUE(s->traces.WaitFor(
        "[Client] Model definition dropped: no request is waiting for one.", 2000));

    s->server.Answer(kTextRequest, Datagram(kModelDefinition, ModelDefinitionPayload({4}, 2)));
    void* reply = nullptr;
    int bytes = 0;
    EXPECT_EQ(s->client.SendMessageAndWait("models?", 3, 100, &reply, &bytes), 1);
    // Starts as the old pointer, so a call that reported success without storing a new record
    // would fail the comparison below.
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
    // Unlike model definitions, a single frame is written into the same record again: the pointer
    // from the first call now shows frame 78. A caller who needs the earlier frame must copy it
    // first.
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
    // Sending does not wait for the server, so its record may lag behind the calls; both messages
    // must have arrived before they are counted.
    ASSERT_TRUE(s->server.command.WaitForCount(3, 2000));  // ping and two messages
    const auto messages = s->server.Requests(kMessageString);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].bytes, (Bytes{8, 0, 5, 0, 'n', 'o', 't', 'e', 0}));
}

}  // namespace
}  // namespace ostra::client
