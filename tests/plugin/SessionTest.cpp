// Connecting to a simulated server and previewing its stream: the connection's messages, the
// preview timer, a figure following the stream, Pause, Reset, and the stale stream.
#include <gtest/gtest.h>

#include <ostream>

#include "plugin/PanelTexts.h"
#include "plugin/SharedState.h"
#include "retarget/PoseTable.h"
#include "tests/plugin/SessionFixture.h"
#include "tests/plugin/TestFrames.h"

namespace ostra::plugin {
namespace {

using ostra::sim::App;

// ---- Connecting ----

struct ConnectCase {
    const char* what;
    App app;
    bool unicast;
    friend void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.what; }
};

class Connecting : public SessionTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(Connecting, ShowsTheServersMessageAndStartsThePreview) {
    ostra::sim::SimOptions options = ServerOptions(GetParam().app);
    options.unicast = GetParam().unicast;
    StartServer(options);
    ConnectOk(GetParam().unicast);
    EXPECT_TRUE(Checked(IDC_CONNECT));
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 33u);
    EXPECT_TRUE(WaitFor([] { return bNewFrame.load() != 0; }));

    // A new rate restarts the timer while connected.
    Type(IDC_REFRESH_EDIT, "50");
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 20u);

    ASSERT_TRUE(Click(IDC_CONNECT));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(ThePlugin.Client, nullptr);
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachServer, Connecting,
                         ::testing::Values(ConnectCase{"HaldenMulticast", App::Halden, false},
                                           ConnectCase{"OstraUnicast", App::Ostra, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SessionTest, NothingAnsweringLeavesTheButtonDownUntilTheNextClick) {
    int commandPort = 0;
    int dataPort = 0;
    {
        // A server that has gone: its ports are free again, and nothing answers there. The
        // data port too: a stream from this address on the default one (any server running
        // on this machine) would count as the server's.
        ostra::sim::SimServer gone(ServerOptions());
        ASSERT_TRUE(gone.Start()) << gone.Error();
        commandPort = gone.CommandPort();
        dataPort = gone.DataPort();
    }
    Type(IDC_COMMAND_PORT, std::to_string(commandPort));
    Type(IDC_DATA_PORT, std::to_string(dataPort));
    ASSERT_TRUE(Click(IDC_CONNECT));
    ExpectOneBox(kHostNotPresent, kErrorTitle, MB_OK | MB_ICONERROR, Panel());
    EXPECT_TRUE(Checked(IDC_CONNECT));
    EXPECT_NE(ThePlugin.Client, nullptr);
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 0u);

    ASSERT_TRUE(Click(IDC_CONNECT));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_FALSE(Checked(IDC_CONNECT));
    EXPECT_EQ(ThePlugin.Client, nullptr);
}

// ---- Preview ----

TEST_F(SessionTest, FiguresFollowTheStreamAtTheCurrentTime) {
    StartServer(ServerOptions());
    ConnectOk();
    ostra::standin::BipedRig* rig = AttachBiped();
    ostra::standin::Node* box = AttachNode();
    Choose(IDC_SLOT, 10);
    Type(IDC_ROOT_INDEX_EDIT, "21");  // the free rigid body, after the skeleton's block
    Scene().SetTime(960);

    const Point3 restPelvis = rig->Root()->WorldPosition(960);
    const Matrix3 restBox = box->GetNodeTransform(960);
    const int redraws = Scene().RedrawCount();
    const size_t keys = rig->Root()->Keys().size() + box->Keys().size();
    for (int tick = 0; tick < 2; ++tick) {
        bNewFrame = 0;
        ASSERT_TRUE(WaitFor([] { return bNewFrame.load() != 0; }));
        ui::RunFor(33);
    }
    EXPECT_NE(rig->Root()->WorldPosition(960), restPelvis);
    EXPECT_NE(box->GetNodeTransform(960), restBox);
    EXPECT_EQ(Scene().RedrawCount(), redraws + 2);
    EXPECT_EQ(Scene().LastRedrawTime(), 960);
    EXPECT_EQ(Scene().LastRedrawCode(), 8);
    EXPECT_EQ(rig->Root()->Keys().size() + box->Keys().size(), keys);  // preview sets no keys

    // The walk goes on: a later frame puts the figure somewhere else.
    const Point3 before = rig->Root()->WorldPosition(960);
    ASSERT_TRUE(WaitFor([&] {
        ui::RunFor(33);
        return rig->Root()->WorldPosition(960) != before;
    }));
}

class PlayedStream : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        StartSilentServer();
        ConnectOk();
        rig = AttachBiped();
        box = AttachNode();
    }

    // One frame, as the client's data thread would hand it over.
    void Play(float where) {
        TestFrame frame(frameNumber++);
        frame.Skeleton(21, where).RigidBody(9, where);
        DataCallback(frame.get(), nullptr);
    }

    ostra::standin::BipedRig* rig = nullptr;
    ostra::standin::Node* box = nullptr;
    int frameNumber = 1000;
};

TEST_F(PlayedStream, PauseHoldsTheSceneWhileFramesArrive) {
    Play(1.0f);
    ui::RunFor(33);
    const Point3 held = rig->Root()->WorldPosition(0);
    const int redraws = Scene().RedrawCount();

    ASSERT_TRUE(Click(IDC_PAUSE));
    Play(2.0f);
    ui::RunFor(330);
    sRigidBodySample entry;
    ASSERT_TRUE(PoseTable.CopyEntries(0, 1, &entry));
    EXPECT_EQ(entry.x, 2.0f);  // the pose table follows the stream
    EXPECT_EQ(rig->Root()->WorldPosition(0), held);
    EXPECT_EQ(Scene().RedrawCount(), redraws);
    EXPECT_EQ(ThePlugin.NoDataTime, 0);

    ASSERT_TRUE(Click(IDC_PAUSE));
    ui::RunFor(33);  // the newest pose, without waiting for another frame
    EXPECT_NE(rig->Root()->WorldPosition(0), held);
    EXPECT_EQ(Scene().RedrawCount(), redraws + 1);
}

TEST_F(PlayedStream, ResetPutsFiguresAtRestUntilTheNextFrame) {
    Play(3.0f);
    ui::RunFor(33);
    const int redraws = Scene().RedrawCount();
    ASSERT_TRUE(Click(IDC_RESET));
    EXPECT_EQ(rig->Root()->WorldRotation(0), ThePlugin.Skeletons[0]->RootBone->ResetRotation);
    EXPECT_EQ(box->GetNodeTransform(0), ThePlugin.RigidBodies[0]->RestTransform);
    EXPECT_EQ(Scene().RedrawCount(), redraws + 1);

    ui::RunFor(99);  // no new frame: nothing moves
    EXPECT_EQ(box->GetNodeTransform(0), ThePlugin.RigidBodies[0]->RestTransform);
    Play(4.0f);
    ui::RunFor(33);
    EXPECT_NE(box->GetNodeTransform(0), ThePlugin.RigidBodies[0]->RestTransform);
}

TEST_F(PlayedStream, AStaleStreamPrunesWhenItResumes) {
    Play(1.0f);
    ui::RunFor(33);
    for (int tick = 1; tick <= 60; ++tick) {
        ui::RunFor(33);
    }
    EXPECT_EQ(ThePlugin.bStale, 0);
    EXPECT_EQ(ThePlugin.NoDataTime, 1980);
    ui::RunFor(33);  // the 61st silent tick: 2013 ms
    EXPECT_EQ(ThePlugin.bStale, 1);
    ui::RunFor(330);
    EXPECT_EQ(ThePlugin.NoDataTime, 2013);  // stale: the count stops

    Scene().DeleteNode(rig->Root());
    EXPECT_NE(ThePlugin.Skeletons[0], nullptr);
    const int redraws = Scene().RedrawCount();
    Play(2.0f);
    ui::RunFor(33);
    EXPECT_EQ(ThePlugin.bStale, 0);
    EXPECT_EQ(ThePlugin.Skeletons[0], nullptr);
    EXPECT_NE(ThePlugin.RigidBodies[0], nullptr);
    EXPECT_EQ(Scene().RedrawCount(), redraws + 1);
}

TEST_F(SessionTest, WithoutFiguresTheSilenceIsNotCounted) {
    StartSilentServer();
    ConnectOk();
    ui::RunFor(33 * 100);
    EXPECT_EQ(ThePlugin.NoDataTime, 0);
    EXPECT_EQ(ThePlugin.bStale, 0);
}

}  // namespace
}  // namespace ostra::plugin
