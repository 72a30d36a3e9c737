// The stream session on its own: frame numbers and source ports as the stream brings them,
// at a pace of the test's choosing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/StreamSession.h"

namespace {

using ostra::client::StreamSession;
using Verdict = StreamSession::Verdict;

constexpr uint16_t kPort = 0x1234;
constexpr uint16_t kOtherPort = 0x5678;

// Feeds frames at a steady pace (ms apart) and keeps what the session said of each.
class Feed {
public:
    explicit Feed(double paceMs = 10.0) : paceMs_(paceMs) { session.Reset(); }
    Verdict Frame(int number, uint16_t port = kPort, bool answered = true) {
        at_ += std::chrono::microseconds(static_cast<long long>(paceMs_ * 1000));
        const Verdict v = session.Frame(port, number, answered, at_);
        const StreamSession::News& news = session.Last();
        restartNews += news.restart ? 1 : 0;
        withdrawnNews += news.withdrawn ? 1 : 0;
        secondStreamNews += news.secondStream ? 1 : 0;
        if (v == Verdict::Deliver)
            delivered.push_back(number);
        else
            verdicts.push_back({number, v});
        return v;
    }
    void Run(int from, int to, uint16_t port = kPort) {
        for (int n = from; n <= to; ++n)
            Frame(n, port);
    }
    void Pause(double ms) { at_ += std::chrono::microseconds(static_cast<long long>(ms * 1000)); }

    StreamSession session;
    std::vector<int> delivered;
    std::vector<std::pair<int, Verdict>> verdicts;  // every frame not delivered
    int restartNews = 0;
    int withdrawnNews = 0;
    int secondStreamNews = 0;

private:
    double paceMs_;
    StreamSession::Clock::time_point at_{};
};

std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int n = from; n <= to; ++n)
        r.push_back(n);
    return r;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A restart is known by what follows, whatever the size of the drop or jump: the first frame
// of the new numbering is not passed on, the second asks for the version, and from the third
// on the new numbering is the stream's.
TEST(StreamSession, RestartsOfAnySizeAreToldByWhatFollows) {
    struct Case {
        const char* name;
        int oldFrom, oldTo, newFrom;
    };
    const Case cases[] = {
        {"back to 0 after 90 frames", 0, 89, 0},
        {"back by 80, below 100", 1000, 1080, 1000},
        {"back by a long way", 50000, 50100, 1},
        {"ahead from about 400 to 100000", 300, 400, 100000},
        {"ahead by 2000 at once", 0, 99, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed f;
        f.Run(c.oldFrom, c.oldTo);
        EXPECT_EQ(f.Frame(c.newFrom), Verdict::Stray);
        EXPECT_EQ(f.Frame(c.newFrom + 1), Verdict::Suspect);
        EXPECT_EQ(f.Frame(c.newFrom + 2), Verdict::Deliver);
        EXPECT_EQ(f.restartNews, 1);
        f.Run(c.newFrom + 3, c.newFrom + 50);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.delivered, Join(Range(c.oldTo >= c.oldFrom ? c.oldFrom : 0, c.oldTo),
                                    Range(c.newFrom + 2, c.newFrom + 50)));
    }
    {
        SCOPED_TRACE("back to 0, where the old numbering lost frames 1 to 3 on the way");
        Feed f;
        f.Frame(0);
        f.Run(4, 249);
        EXPECT_EQ(f.Frame(0), Verdict::Stray);
        EXPECT_EQ(f.Frame(1), Verdict::Suspect) << "the new numbering's, not a late frame";
        EXPECT_EQ(f.Frame(2), Verdict::Deliver);
        f.Run(3, 20);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.delivered, Join(Join({0}, Range(4, 249)), Range(2, 20)));
    }
}

// What is no restart: reordering (a gap filled, however far back within the window), frames
// lost on the way (a jump the silence explains), a stray duplicate, a figure at rest (its
// frames still count on), frames of the old server still on their way after a restart.
TEST(StreamSession, ReorderingLossAndStraysAreNoRestart) {
    {
        SCOPED_TRACE("reordered, near and 500 numbers late");
        Feed f;
        std::vector<int> sent = {500, 502, 501, 503, 505, 504};
        for (int n = 506; n < 1100; n += 2)
            sent.push_back(n);
        sent.push_back(599);
        for (int n : sent)
            f.Frame(n);
        EXPECT_EQ(f.delivered, sent);
    }
    {
        SCOPED_TRACE("a burst lost: 50 frames at 1 kHz after 50 ms of silence");
        Feed f(1.0);
        f.Run(0, 199);
        f.Pause(50);
        f.Run(250, 300);
        EXPECT_EQ(f.delivered, Join(Range(0, 199), Range(250, 300)));
    }
    {
        SCOPED_TRACE("a duplicate: only it is not passed on");
        Feed f;
        f.Run(0, 99);
        EXPECT_EQ(f.Frame(50), Verdict::Stray);
        f.Run(100, 110);
        EXPECT_EQ(f.delivered, Range(0, 110));
    }
    {
        SCOPED_TRACE("a late frame far back, just after a duplicate of the number before it");
        // It follows on from the duplicate as a new numbering would: held, and no restart.
        Feed f;
        f.Run(0, 50);
        f.Run(52, 99);
        EXPECT_EQ(f.Frame(50), Verdict::Stray);
        EXPECT_EQ(f.Frame(51), Verdict::Suspect);
        f.Run(100, 110);
        EXPECT_EQ(f.session.Restarts(), 0);
        EXPECT_EQ(f.delivered, Join(Join(Range(0, 50), Range(52, 99)), Range(100, 110)));
        SCOPED_TRACE("and one close behind it still fills its gap");
        Feed g;
        g.Run(0, 90);
        g.Run(92, 99);
        EXPECT_EQ(g.Frame(90), Verdict::Stray);
        EXPECT_EQ(g.Frame(91), Verdict::Deliver);
    }
    {
        SCOPED_TRACE("the old server's last frames arrive after the new one's first");
        Feed f;
        f.Run(0, 89);
        f.Frame(0);
        f.Frame(1);
        f.Frame(2);   // a restart
        f.Frame(88);  // late, of the old numbering: nothing new
        f.Run(3, 20);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.delivered, Join(Range(0, 89), Range(2, 20)));
    }
}

// Two servers with one numbering each from the same source port: never restarts, and every
// frame of both passes once both are seen going on.
TEST(StreamSession, TwoInterleavedNumberingsAreNoRestart) {
    Feed f(2.5);
    f.Run(1000, 1050);
    for (int i = 0; i < 200; ++i) {
        f.Frame(1051 + i);
        f.Frame(7 + i);
    }
    EXPECT_EQ(f.session.Restarts(), 0);
    EXPECT_EQ(f.secondStreamNews, 1);
    // Until the second numbering went on, its first frames were held; then all pass.
    EXPECT_LE(f.verdicts.size(), 3u);
    EXPECT_EQ(f.delivered.size(), 51u + 400u - f.verdicts.size());
    // Each frame is placed in its numbering, the other streaming on beside it.
    f.Frame(1251);
    const StreamSession::Belongs ours = f.session.LastBelongs();
    f.Frame(207);
    const StreamSession::Belongs theirs = f.session.LastBelongs();
    EXPECT_NE(ours.id, 0u);
    EXPECT_NE(theirs.id, 0u);
    EXPECT_EQ(ours.otherId, theirs.id);
    EXPECT_EQ(theirs.otherId, ours.id);
    EXPECT_DOUBLE_EQ(ours.otherSilence, 0.0025);
    EXPECT_DOUBLE_EQ(theirs.otherSilence, 0.0025);
    f.Frame(1252);
    f.Frame(1253);
    EXPECT_DOUBLE_EQ(f.session.LastBelongs().otherSilence, 0.005);
}

// Of two servers interleaved on one source port, one restarts while the other streams on:
// a restart of that one, the other's frames still its own.
TEST(StreamSession, OneOfTwoInterleavedNumberingsRestarts) {
    for (const bool firstRestarts : {true, false}) {
        SCOPED_TRACE(firstRestarts ? "the first heard restarts" : "the second restarts");
        Feed f(2.5);
        for (int i = 0; i < 50; ++i) {
            f.Frame(1000 + i);
            f.Frame(7000 + i);
        }
        ASSERT_TRUE(f.session.TwoNumberings());
        f.Frame(firstRestarts ? 7050 : 1050);
        const uint32_t stays = f.session.LastBelongs().id;
        for (int i = 0; i < 40; ++i) {
            f.Frame(i);  // the restarted one's new numbering
            f.Frame((firstRestarts ? 7051 : 1051) + i);
            ASSERT_EQ(f.session.LastBelongs().id, stays) << i;
        }
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.restartNews, 1);
        EXPECT_EQ(f.withdrawnNews, 0);
        EXPECT_EQ(f.secondStreamNews, 1) << "told when the two were first seen";
        f.Frame(40);
        EXPECT_NE(f.session.LastBelongs().id, stays);
        EXPECT_EQ(f.session.LastBelongs().otherId, stays);
        EXPECT_EQ(f.delivered.back(), 40);
    }
}

// Two numberings close together (servers started 40 frames apart): when one stops, the
// other's numbers run on past where it stopped, within what its silence would allow it; they
// stay the other's.
TEST(StreamSession, NumberingsCloseTogetherKeepTheirOwnFrames) {
    Feed f(2.5);
    for (int i = 0; i < 60; ++i) {
        f.Frame(1000 + i);
        f.Frame(1040 + i);
    }
    ASSERT_TRUE(f.session.TwoNumberings());
    const uint32_t second = f.session.LastBelongs().id;
    for (int i = 60; i < 200; ++i) {  // the first has stopped at 1059; the other's pace
        f.Pause(2.5);
        f.Frame(1040 + i);
        ASSERT_EQ(f.session.LastBelongs().id, second) << 1040 + i;
    }
    EXPECT_EQ(f.session.Restarts(), 0);
}

// Two servers on one source port, one of them pausing for a few frames before the two were
// seen going on together: the other's numbers following on look like a restart, and are
// taken for one until the paused numbering goes on from where it stopped. Then the restart
// is withdrawn, the second numbering told once, and both are delivered.
TEST(StreamSession, ANumberingThatGoesOnAfterARestartWasASecondOne) {
    struct Case {
        const char* name;
        const char* order;  // o: a frame of the numbering heard first, u: of the other
    };
    const Case cases[] = {
        {"the first pauses", "ouuuoooouououououououo"},
        {"the second pauses, then the first", "uooouuuuoooouuuuouououou"},
        {"each in turn, three frames", "ouuuooouuuooouuuooouuuoooouou"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed f(2.5);
        int first = 1000, second = 5000;
        std::vector<int> sent;
        for (const char* p = c.order; *p != '\0'; ++p) {
            sent.push_back(*p == 'o' ? first++ : second++);
            f.Frame(sent.back());
        }
        EXPECT_EQ(f.session.Restarts(), 0);
        EXPECT_EQ(f.restartNews, f.withdrawnNews);
        EXPECT_LE(f.withdrawnNews, 1);
        EXPECT_EQ(f.secondStreamNews, 1);
        EXPECT_TRUE(f.session.TwoNumberings());
        // Of both, only frames before the two were known are not passed on; the last ten are.
        EXPECT_LE(f.verdicts.size(), 5u);
        EXPECT_EQ(f.delivered.size() + f.verdicts.size(), sent.size());
        EXPECT_EQ(std::vector<int>(f.delivered.end() - 10, f.delivered.end()),
                  std::vector<int>(sent.end() - 10, sent.end()));
    }
    {
        SCOPED_TRACE("once both are known, either may pause longer, its numbers running on");
        Feed f(2.5);
        for (int i = 0; i < 20; ++i) {
            f.Frame(1000 + i);
            f.Frame(5000 + i);
        }
        // The second falls silent for 40 of its frames; its clock runs on meanwhile.
        for (int i = 20; i < 100; ++i)
            f.Frame(1000 + i);
        f.Run(5060, 5080);
        EXPECT_EQ(f.session.Restarts(), 0);
        EXPECT_EQ(f.restartNews, 0);
        EXPECT_EQ(f.delivered.back(), 5080);
    }
}

// A restarted server's old numbering never goes on; what might look as if it did leaves the
// restart told: duplicates of the new numbering's frames once it passes where the old one
// stopped, a frame of the old server still on its way, a frame the new numbering lost.
TEST(StreamSession, ARealRestartIsNotWithdrawn) {
    {
        SCOPED_TRACE("back to 0 after 90 frames, the new numbering's frames duplicated past 89");
        Feed f;
        f.Run(0, 89);
        f.Run(0, 2);
        for (int n = 3; n < 120; ++n) {
            f.Frame(n);
            f.Frame(n);
        }
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.withdrawnNews, 0);
        EXPECT_FALSE(f.session.TwoNumberings());
        EXPECT_EQ(f.delivered, Join(Range(0, 89), Range(2, 119)));
    }
    {
        SCOPED_TRACE("a jump ahead, the old server's next frame still on its way");
        Feed f;
        f.Run(300, 400);
        f.Run(100000, 100002);
        EXPECT_EQ(f.Frame(401), Verdict::Stray);
        f.Run(100003, 100040);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.withdrawnNews, 0);
        EXPECT_EQ(f.delivered, Join(Range(300, 400), Range(100002, 100040)));
    }
    {
        SCOPED_TRACE("back by 80, the new numbering losing a frame, then every frame twice");
        Feed f;
        f.Run(1000, 1080);
        f.Run(1000, 1079);
        f.Run(1081, 1090);  // 1080 lost
        for (int n = 1091; n <= 1100; ++n) {
            f.Frame(n);
            f.Frame(n);
        }
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.withdrawnNews, 0);
        EXPECT_EQ(f.delivered, Join(Join(Range(1000, 1080), Range(1002, 1079)), Range(1081, 1100)));
    }
}

// A second stream from another source port of the server's address is not delivered and is
// told once, when both are seen going on. If the first falls silent and the other streams on,
// the server came back on another port.
TEST(StreamSession, ASecondSourceIsNotDeliveredUnlessTheFirstFallsSilent) {
    {
        SCOPED_TRACE("two servers, started together");
        Feed f;
        for (int i = 0; i < 200; ++i) {
            f.Frame(i, kPort);
            f.Frame(i, kOtherPort);
        }
        EXPECT_EQ(f.delivered, Range(0, 199));
        EXPECT_EQ(f.session.OtherSourceFrames(), 200);
        EXPECT_EQ(f.secondStreamNews, 1);
        EXPECT_EQ(f.session.Restarts(), 0);
    }
    {
        SCOPED_TRACE("the other one streamed first, before the ping reply");
        Feed f;
        for (int i = 0; i < 50; ++i)
            f.Frame(5000 + i, kOtherPort, false);
        for (int i = 0; i < 200; ++i) {
            f.Frame(5050 + i, kOtherPort);
            f.Frame(i, kPort);
        }
        // Held (the engine holds all before the ping reply), then locked on the first heard.
        EXPECT_EQ(f.session.Restarts(), 0);
        EXPECT_EQ(f.secondStreamNews, 1);
    }
    {
        SCOPED_TRACE("the server came back on another source port");
        Feed f;
        f.Run(0, 99, kPort);
        for (int i = 0; i < StreamSession::kSourceSwitchRun - 1; ++i)
            EXPECT_EQ(f.Frame(i, kOtherPort), Verdict::OtherSource);
        EXPECT_EQ(f.Frame(StreamSession::kSourceSwitchRun - 1, kOtherPort), Verdict::Suspect);
        f.Run(StreamSession::kSourceSwitchRun, 40, kOtherPort);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.secondStreamNews, 0) << "it never streamed beside the first";
        EXPECT_EQ(f.delivered, Join(Range(0, 99), Range(StreamSession::kSourceSwitchRun, 40)));
    }
}

}  // namespace

// The server's data port decides where it is heard: its frames are the stream, whatever was
// heard first, and no run of another source takes their place. A server that streams from
// another port keeps the rules above.
TEST(StreamSession, TheServersDataPortIsTheStream) {
    constexpr uint16_t kDataPort = 0x4321;
    struct Case {
        const char* name;
        bool adopted;  // the models chose the first source before the data port was heard
    };
    for (const Case& c : {Case{"the data port decides", false}, Case{"the models did", true}}) {
        SCOPED_TRACE(c.name);
        Feed f;
        f.session.SetDataPort(kDataPort);
        // Another program's stream to this port, heard first after the ping reply.
        for (int i = 0; i < 5; ++i)
            f.Frame(7000 + i, kOtherPort);
        if (c.adopted)
            f.session.Adopt(kOtherPort);
        for (int i = 0; i < 100; ++i) {
            f.Frame(i, kDataPort);
            f.Frame(7005 + i, kOtherPort);
        }
        if (c.adopted) {
            EXPECT_EQ(f.delivered, Join(Range(7000, 7004), Range(7005, 7104)));
            EXPECT_EQ(f.session.OtherSourceFrames(), 100);
            continue;
        }
        EXPECT_EQ(f.delivered, Join(Range(7000, 7004), Range(0, 99)));
        EXPECT_EQ(f.session.OtherSourceFrames(), 100);
        EXPECT_EQ(f.secondStreamNews, 1);
        // The server stops a while; the other streams on alone, then the server comes back
        // with its numbering started again.
        for (int i = 0; i < 3 * StreamSession::kSourceSwitchRun; ++i)
            EXPECT_EQ(f.Frame(8000 + i, kOtherPort), Verdict::OtherSource);
        f.Run(0, 30, kDataPort);
        EXPECT_EQ(f.session.Restarts(), 1);
        EXPECT_EQ(f.delivered.back(), 30);
    }
    {
        SCOPED_TRACE("a server that streams from another port");
        Feed f;
        f.session.SetDataPort(kDataPort);
        f.Run(0, 99, kPort);
        for (int i = 0; i < StreamSession::kSourceSwitchRun; ++i)
            f.Frame(i, kOtherPort);
        f.Run(StreamSession::kSourceSwitchRun, 40, kOtherPort);
        EXPECT_EQ(f.session.Restarts(), 1) << "it came back on another port";
        EXPECT_EQ(f.delivered, Join(Range(0, 99), Range(StreamSession::kSourceSwitchRun, 40)));
    }
    {
        SCOPED_TRACE("before the ping reply nothing is chosen");
        Feed f;
        f.session.SetDataPort(kDataPort);
        for (int i = 0; i < 20; ++i)
            f.Frame(9000 + i, kOtherPort, false);
        f.Run(0, 20, kDataPort);
        EXPECT_EQ(f.delivered, Join(Range(9000, 9019), Range(0, 20)));
        EXPECT_EQ(f.Frame(9020, kOtherPort), Verdict::OtherSource);
    }
}
