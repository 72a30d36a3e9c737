// Both engines against the simulated server on loopback, under each protocol generation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngineFixtures.h"
#include "SimFixture.h"

namespace ostra::client {
namespace {

struct Case {
    bool unicast;
    int major, minor;
};

class EndToEnd : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(ModesAndProtocols, EndToEnd,
                         ::testing::Values(Case{false, 1, 5}, Case{false, 2, 0}, Case{false, 2, 1},
                                           Case{false, 2, 3}, Case{true, 1, 5}, Case{true, 2, 0},
                                           Case{true, 2, 1}, Case{true, 2, 3}),
                         [](const auto& info) {
                             // Case{true, 2, 1} becomes "Unicast_2_1": a googletest name may hold
                             // only letters, digits and underscores, so the version is written
                             // without a dot.
                             return std::string(info.param.unicast ? "Unicast" : "Multicast") +
                                    "_" + std::to_string(info.param.major) + "_" +
                                    std::to_string(info.param.minor);
                         });

TEST_P(EndToEnd, ConnectDescribeStreamRequestAndRestart) {
    const Case c = GetParam();
    auto server = StartSim(c.unicast, c.major, c.minor);
    ASSERT_TRUE(server);
    nettest::TraceLog traces(3);
    FrameLog frames;
    PalluxClient client(c.unicast ? 1 : 0);
    // The client keeps a pointer to `frames`, which is declared first and so outlives it. Setting
    // the callback before Initialize means the earliest frames are logged too.
    client.SetDataCallback(&FrameLog::Callback, &frames);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    ASSERT_EQ(client.Initialize(local, address, server->CommandPort(), server->DataPort()), 0);

    // A result of 0 from Initialize is not taken as a connection, so the description is read only
    // once it says connected.
    ASSERT_TRUE(WaitConnected(client));
    sServerDescription description;
    ASSERT_EQ(client.GetServerDescription(&description), 0);
    EXPECT_STREQ(description.hostApp, "Halden");
    EXPECT_EQ(description.protocolVer[0], c.major);
    EXPECT_EQ(description.protocolVer[1], c.minor);

    sDataDescriptions* models = nullptr;
    ASSERT_GT(client.GetDataDescriptions(&models), 0);
    // Stays -1 if no skeleton is described, which fails the check below for the versions that must
    // have one.
    int skeletonSegments = -1;
    for (int i = 0; i < models->descriptionCount; ++i) {
        if (models->entries[i].type == DESC_SKELETON) {
            skeletonSegments = static_cast<sSkeletonDef*>(models->entries[i].def)->rigidBodyCount;
        }
    }
    // 2.0 gives false and 2.1 true; any major above 2 passes whatever its minor.
    const bool withSkeletons = c.major > 2 || (c.major == 2 && c.minor >= 1);
    if (withSkeletons) {
        ASSERT_GT(skeletonSegments, 0) << "the model has a skeleton from 2.1";
    }

    ASSERT_TRUE(frames.WaitForFrames(20, 5000));
    // A copy taken under the log's lock, so the loop is undisturbed by frames that are still
    // arriving.
    const auto got = frames.Frames();
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].rigidBodyCount, 2);
        EXPECT_EQ(got[i].skeletonCount, withSkeletons ? 1 : 0);
        if (withSkeletons) {
            EXPECT_EQ(got[i].firstSkeletonSegments, skeletonSegments);
        }
        // The summary holds -1 when the first body has no such value, so under 1.5 the left side
        // must be false.
        EXPECT_EQ(got[i].firstBodyMarkerValueA >= 0, c.major >= 2);
        if (i > 0) {
            // Gaps in the numbering are accepted; a repeated or reordered frame is not.
            EXPECT_GT(got[i].frameNumber, got[i - 1].frameNumber);
        }
    }

    void* reply = nullptr;
    int bytes = 0;
    ASSERT_EQ(client.SendMessageAndWait("AppName", &reply, &bytes), 0);
    // Six letters and the terminating zero.
    EXPECT_EQ(bytes, 7);
    EXPECT_STREQ(static_cast<char*>(reply), "Halden");
    EXPECT_EQ(client.SendMessageAndWait("NoSuchRequest", &reply, &bytes), 4);
    // `reply` still held the earlier answer, so this shows that result 4 clears it.
    EXPECT_EQ(reply, nullptr);

    sFrameOfMocapData* single = client.GetLastFrameOfData();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->rigidBodyCount, 2);
    // Successive calls hand out the same record, so a caller who wants to keep a frame must copy
    // it before asking again.
    EXPECT_EQ(client.GetLastFrameOfData(), single);

    // Uninitialize stops the stream; a second Initialize starts it again.
    ASSERT_EQ(client.Uninitialize(), 0);
    // Read after Uninitialize has returned: a callback that came later would raise the count
    // during the sleep.
    const size_t stopped = frames.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.Count(), stopped);
    ASSERT_EQ(client.Initialize(local, address), 0);
    // The log is not cleared by the restart, so the target is counted from `stopped`; a plain 10
    // would be met at once by the old frames.
    ASSERT_TRUE(frames.WaitForFrames(stopped + 10, 5000));

    // The server goes: requests find no reply after their tries.
    server.reset();
    // The argument 3 is the number of tries, 20 ms each; the expected 3 is the result code for no
    // reply.
    EXPECT_EQ(client.SendMessageAndWait("AppName", 3, 20, &reply, &bytes), 3);
    EXPECT_EQ(client.GetLastFrameOfData(), nullptr);
    EXPECT_EQ(client.Uninitialize(), 0);
    EXPECT_EQ(traces.CountPrefix("Socket error"), 0);
}

}  // namespace
}  // namespace ostra::client
