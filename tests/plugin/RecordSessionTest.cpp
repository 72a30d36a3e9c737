// Recording against a simulated server: the buffer's size from Frames and Key, the caption,
// the end of a full recording, and the key pass with its times, its range, cancelling, and
// keys equal to what the retargeting gives for the stored frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/AnimateMode.h"
#include "plugin/PanelTexts.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "retarget/BoneModel.h"
#include "retarget/PoseTable.h"
#include "tests/plugin/SessionFixture.h"
#include "tests/plugin/TestFrames.h"

using namespace ostra::retarget;

namespace ostra::plugin {
namespace {

using ostra::sim::App;

std::vector<TimeTicks> KeyTimes(const ostra::standin::Node* node, const char* track) {
    std::vector<TimeTicks> times;
    for (const ostra::standin::KeyEntry& key : node->Keys(track)) {
        times.push_back(key.time);
    }
    return times;
}

void ExpectSameKeys(const ostra::standin::Node* actual, const ostra::standin::Node* expected) {
    const std::vector<ostra::standin::KeyEntry> a = actual->Keys();
    const std::vector<ostra::standin::KeyEntry> b = expected->Keys();
    ASSERT_EQ(a.size(), b.size()) << actual->Name();
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(actual->Name() + " key " + std::to_string(i));
        EXPECT_STREQ(a[i].track, b[i].track);
        EXPECT_EQ(a[i].time, b[i].time);
        ASSERT_EQ(a[i].valueCount, b[i].valueCount);
        for (int v = 0; v < a[i].valueCount; ++v) {
            EXPECT_EQ(a[i].value[v], b[i].value[v]);
        }
    }
}

class RecordSession : public SessionTest {
protected:
    void SetFramesAndKey(int frames, int key) {
        Type(IDC_FRAMES_EDIT, std::to_string(frames));
        Type(IDC_KEY_EDIT, std::to_string(key));
    }

    // Runs the message loop one message at a time, keeping each new caption of the Record
    // button, until the button is up or a few seconds have passed.
    std::vector<std::string> CaptionsUntilRaised() {
        std::vector<std::string> captions;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (Checked(IDC_RECORD) && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
                const std::string caption = Text(IDC_RECORD);
                if (captions.empty() || captions.back() != caption) {
                    captions.push_back(caption);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return captions;
    }
};

struct SizeCase {
    int frames, key, slots;
};

TEST_F(RecordSession, FramesAndKeyGiveTheSlots) {
    StartSilentServer();
    ConnectOk();
    const SizeCase cases[] = {{3000, 4, 750}, {3000, 0, 3000}, {3, 4, 0}, {0, 4, 0}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, key " + std::to_string(c.key));
        SetFramesAndKey(c.frames, c.key);
        ASSERT_TRUE(Click(IDC_RECORD));
        ASSERT_TRUE(Recording.IsRecording());
        EXPECT_EQ(Recording.Slots(), c.slots);
        EXPECT_EQ(CFrameData::RecordCapacity, 21 + 1);  // one Halden skeleton, one rigid body
        EXPECT_EQ(Text(IDC_RECORD), "Record");
        EXPECT_FALSE(ui::Enabled(Panel(), IDC_FRAMES_SPIN));
        EXPECT_FALSE(ui::Enabled(Panel(), IDC_KEY_SPIN));

        ASSERT_TRUE(Click(IDC_RECORD));
        EXPECT_FALSE(Recording.IsRecording());
        EXPECT_FALSE(Recording.HasBuffer());
        EXPECT_TRUE(ui::Enabled(Panel(), IDC_FRAMES_SPIN));
        EXPECT_TRUE(ui::Enabled(Panel(), IDC_KEY_SPIN));
    }
}

struct CapacityCase {
    App app;
    int skeletons, rigidBodies, records;
};

TEST_F(RecordSession, StoredFramesAreSizedForTheLiveLayout) {
    // A block of 26 per Ostra skeleton, whatever its segments, as in the live pose table.
    const CapacityCase cases[] = {
        {App::Ostra, 1, 1, 27}, {App::Ostra, 2, 3, 55}, {App::Halden, 2, 3, 45}};
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.skeletons) + " skeletons, " + std::to_string(c.rigidBodies) +
                     " rigid bodies");
        ostra::sim::SimOptions options = ServerOptions(c.app);
        options.drop = 1.0;
        options.skeletons = c.skeletons;
        options.rigidBodies = c.rigidBodies;
        StartServer(options);
        ConnectOk();
        ASSERT_TRUE(Click(IDC_RECORD));
        EXPECT_EQ(CFrameData::RecordCapacity, c.records);
        ASSERT_TRUE(Click(IDC_RECORD));
        ASSERT_TRUE(Click(IDC_CONNECT));  // disconnect
    }
}

TEST_F(RecordSession, AMachineThatCannotHoldTheBufferIsToldSo) {
    StartSilentServer();
    ConnectOk();
    Recording.SetAvailableMemoryProbe([]() -> std::uint64_t { return 1 << 20; });
    SetFramesAndKey(1000000, 0);  // 22 MB of records
    ASSERT_TRUE(Click(IDC_RECORD));
    ExpectOneBox(kAllocationFailed, kPluginName, MB_OK | MB_ICONWARNING, nullptr);
    EXPECT_FALSE(Recording.IsRecording());
    EXPECT_FALSE(Recording.HasBuffer());
    EXPECT_TRUE(ui::Enabled(Panel(), IDC_FRAMES_SPIN));
}

TEST_F(RecordSession, TheCaptionCountsInFoursUntilTheFullBufferEndsIt) {
    StartServer(ServerOptions());
    ConnectOk();
    ostra::standin::BipedRig* rig = AttachBiped();
    SetFramesAndKey(20, 4);
    ASSERT_TRUE(Click(IDC_RECORD));

    const std::vector<std::string> captions = CaptionsUntilRaised();
    const std::vector<std::string> expected = {"Recorded 4 Frames",  "Recorded 8 Frames",
                                               "Recorded 12 Frames", "Recorded 16 Frames",
                                               "Recorded 20 Frames", "Record"};
    EXPECT_EQ(captions, expected);
    EXPECT_FALSE(Recording.HasBuffer());
    // An unbroken stream: one key every fourth frame number.
    const std::vector<TimeTicks> keys = {0, 192, 384, 576, 768};
    EXPECT_EQ(KeyTimes(rig->Root(), "position"), keys);
}

TEST_F(RecordSession, FramesZeroEndsAtTheFirstFrameWithoutKeys) {
    StartServer(ServerOptions());
    ConnectOk();
    ostra::standin::BipedRig* rig = AttachBiped();
    SetFramesAndKey(0, 4);
    const TimeRange range = Scene().AnimationRange();
    ASSERT_TRUE(Click(IDC_RECORD));
    CaptionsUntilRaised();
    EXPECT_FALSE(Checked(IDC_RECORD));
    EXPECT_TRUE(KeyTimes(rig->Root(), "position").empty());
    EXPECT_EQ(Scene().AnimationRange().end, range.end);
    EXPECT_EQ(Scene().ProgressDisplay().Title(), "Setting keys...");
    EXPECT_FALSE(Checked(IDC_PAUSE));  // no take to keep
    EXPECT_EQ(bPaused, 0);
}

TEST_F(RecordSession, TheTakeStaysAsRecordedUntilTheUserResumes) {
    StartServer(ServerOptions());
    ConnectOk();
    ostra::standin::BipedRig* rig = AttachBiped();
    ostra::standin::Node* box = AttachNode();
    Type(IDC_ROOT_INDEX_EDIT, "21");  // the stream's rigid body, after the skeleton's block
    SetFramesAndKey(8, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    CaptionsUntilRaised();
    ASSERT_FALSE(Checked(IDC_RECORD));
    ASSERT_EQ(KeyTimes(box, "transform").size(), 8u);

    // The pass pressed Pause: the button is down and the panel paused, as by a click.
    EXPECT_TRUE(Checked(IDC_PAUSE));
    EXPECT_EQ(bPaused, 1);
    const std::vector<ostra::standin::KeyEntry> take = rig->Root()->Keys();
    const std::vector<ostra::standin::KeyEntry> boxTake = box->Keys();

    // The stream goes on and the preview timer ticks at the slider's time, which holds the
    // take's first key.
    ASSERT_EQ(Scene().Time(), 0);
    const auto tick = [&]() {
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ui::RunFor(33);
        }
    };
    tick();
    ASSERT_TRUE(WaitFor([] { return bNewFrame.load() != 0; }));
    tick();
    for (const auto& [node, keys] :
         {std::make_pair(rig->Root(), take), std::make_pair(box, boxTake)}) {
        const std::vector<ostra::standin::KeyEntry> now = node->Keys();
        ASSERT_EQ(now.size(), keys.size()) << node->Name();
        for (size_t k = 0; k < now.size(); ++k) {
            EXPECT_EQ(std::memcmp(now[k].value, keys[k].value, sizeof now[k].value), 0)
                << node->Name() << " key " << k;
        }
    }

    // Raising Pause resumes the preview, which then edits the key at the slider's time.
    ASSERT_TRUE(Click(IDC_PAUSE));
    EXPECT_EQ(bPaused, 0);
    tick();
    EXPECT_NE(std::memcmp(box->Keys()[0].value, boxTake[0].value, sizeof boxTake[0].value), 0);
}

struct RestartCase {
    int frames, key, slots;
};

TEST_F(RecordSession, ARecordingAcrossServerRestartsKeysEveryStoredFrame) {
    ostra::sim::SimOptions options = ServerOptions();
    options.rate = 400.0;
    options.restartEvery = 150;  // numbering from 0 again: a drop of 149
    StartServer(options);
    ConnectOk();
    ostra::standin::BipedRig* rig = AttachBiped();
    ostra::standin::Node* box = AttachNode();
    Type(IDC_ROOT_INDEX_EDIT, "21");
    const RestartCase cases[] = {{600, 4, 150}, {400, 0, 400}};
    for (const RestartCase& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        // Fresh figures: no keys of the last take.
        rig = Scene().CreateBiped("Dancer" + std::to_string(c.key));
        box = Scene().CreateNode("Box" + std::to_string(c.key));
        ASSERT_EQ(ThePlugin.Skeletons[0]->AttachBiped(SkeletonNoToes, 0, rig->Root()), 1);
        ASSERT_EQ(ThePlugin.RigidBodies[0]->AttachNode(21, box), 1);
        Scene().SetAnimationRange({0, 100});
        if (bPaused) {
            ASSERT_TRUE(Click(IDC_PAUSE));
        }

        const std::uint64_t restartsBefore = server->Counters().restarts;
        SetFramesAndKey(c.frames, c.key);
        ASSERT_TRUE(Click(IDC_RECORD));
        CaptionsUntilRaised();
        ASSERT_FALSE(Checked(IDC_RECORD));
        ASSERT_GE(server->Counters().restarts, restartsBefore + 2);

        // Every stored frame is a key, each later than the one before, by whole frame numbers.
        const std::vector<TimeTicks> times = KeyTimes(box, "transform");
        ASSERT_EQ(times.size(), static_cast<size_t>(c.slots));
        EXPECT_EQ(KeyTimes(rig->Root(), "position"), times);
        EXPECT_EQ(times.front(), 0);
        for (size_t i = 1; i < times.size(); ++i) {
            ASSERT_GT(times[i], times[i - 1]) << "key " << i;
            EXPECT_EQ((times[i] - times[i - 1]) % 48, 0) << "key " << i;
        }
        EXPECT_EQ(Scene().AnimationRange().end, times.back() + 1);
    }
}

// ---- The key pass over frames the test plays itself ----

class PlayedRecording : public RecordSession {
protected:
    void SetUp() override {
        RecordSession::SetUp();
        StartSilentServer();
        ConnectOk();
        rig = AttachBiped();
        box = AttachNode();
        Scene().SetAnimationRange({0, 100});
    }

    // The frame numbered n, as the client's data thread would hand it over.
    std::unique_ptr<TestFrame> Frame(int n) {
        auto frame = std::make_unique<TestFrame>(n);
        frame->Skeleton(21, 0.01f * static_cast<float>(n)).RigidBody(4, 0.02f * n);
        for (int k = 0; k < 21; ++k) {  // a turn that grows with the frame number
            sRigidBodySample& s = (*frame)->skeletons[0].rigidBodies[k];
            s.qx = 0.001f * static_cast<float>(n + k);
            s.qw = 1.0f;
        }
        return frame;
    }

    void Play(int first, int count) {
        for (int n = first; n < first + count; ++n) {
            DataCallback(Frame(n)->get(), nullptr);
        }
    }

    // The frames first to first + count - 1, packed as stored, through the retargeting onto a
    // twin of each figure keyed 48 ticks apart: the keys of the figures equal the twins'.
    void ExpectKeysOfTheRetargeting(int first, int count) {
        ostra::standin::BipedRig* twin = Scene().CreateBiped("Twin");
        ostra::standin::Node* twinBox = Scene().CreateNode("TwinBox");
        CSkeleton skeleton;
        ASSERT_EQ(skeleton.AttachBiped(SkeletonNoToes, 0, twin->Root()), 1);
        CRigidBody body;
        ASSERT_EQ(body.AttachNode(0, twinBox), 1);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TestFrame> frame = Frame(first + i);
            sRigidBodySample records[22];
            std::memcpy(records, (**frame).skeletons[0].rigidBodies, 21 * sizeof records[0]);
            records[21] = (**frame).rigidBodies[0];
            LoadPoseFromRecords(1, 22, records);
            SuspendAnimate();
            AnimateOn();
            skeleton.ApplyPose(1, 48 * i, 1);
            body.ApplyPose(1, 48 * i, 1);
            ResumeAnimate();
        }
        ExpectSameKeys(rig->Root(), twin->Root());
        for (int bone = 1; bone < kBoneCount; ++bone) {
            ExpectSameKeys(rig->BoneNode(BoneName(bone)), twin->BoneNode(BoneName(bone)));
        }
        ExpectSameKeys(box, twinBox);
    }

    ostra::standin::BipedRig* rig = nullptr;
    ostra::standin::Node* box = nullptr;
};

TEST_F(PlayedRecording, KeysFollowTheFrameNumbersAndEqualTheRetargeting) {
    SetFramesAndKey(10, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(500, 10);
    ui::PumpMessages();
    EXPECT_EQ(Text(IDC_RECORD), "Recorded 10 Frames");
    ASSERT_TRUE(Click(IDC_RECORD));  // raised by the user

    std::vector<TimeTicks> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back(48 * i);
    }
    EXPECT_EQ(KeyTimes(rig->Root(), "position"), expected);
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    EXPECT_EQ(Scene().AnimationRange().start, 0);
    EXPECT_EQ(Scene().AnimationRange().end, 433);
    EXPECT_EQ(Scene().KeyPassBegins(), 1);
    EXPECT_EQ(Scene().KeyPassEnds(), 1);
    EXPECT_FALSE(Scene().AnimateModeOn());

    ExpectKeysOfTheRetargeting(500, 10);
}

// The pass hands each stored frame to the figures itself: live frames that keep coming while
// it runs change none of its keys.
TEST_F(PlayedRecording, LiveFramesDuringTheKeyPassLeaveTheKeysAsRecorded) {
    SetFramesAndKey(40, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(500, 40);
    ui::PumpMessages();
    EXPECT_EQ(Text(IDC_RECORD), "Recorded 40 Frames");

    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread live([&] {
        for (int n = 9000; !stop.load() && n < 9000 + 1000000; ++n) {
            DataCallback(Frame(n)->get(), nullptr);
            delivered.store(n - 8999);
        }
    });
    while (delivered.load() < 1) {
        std::this_thread::yield();
    }
    // The live thread is streaming when the pass begins; how many of its frames land during
    // the pass is the scheduler's affair, so it is not asserted.
    const bool clicked = Click(IDC_RECORD);  // raised: the key pass runs
    stop.store(true);
    live.join();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(KeyTimes(box, "transform").size(), 40u);
    ExpectKeysOfTheRetargeting(500, 40);
}

TEST_F(PlayedRecording, CancellingKeepsTheKeysSetAndFreesTheBuffer) {
    SetFramesAndKey(10, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(7, 10);
    Scene().ProgressDisplay().CancelAtPercent(50);
    ASSERT_TRUE(Click(IDC_RECORD));
    const std::vector<TimeTicks> expected = {0, 48, 96, 144, 192};
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    EXPECT_EQ(Scene().AnimationRange().end, 193);
    EXPECT_FALSE(Recording.HasBuffer());
    EXPECT_EQ(Scene().ProgressDisplay().EndCount(), 1);
    EXPECT_EQ(Text(IDC_RECORD), "Record");
}

TEST_F(PlayedRecording, ARestartedNumberingGoesOnOneKeyStepAfterTheLastKey) {
    SetFramesAndKey(14, 2);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(1000, 8);  // 1000, 1002, 1004, 1006 stored
    Play(0, 6);     // the server started counting again: 0, 2, 4 stored
    ASSERT_TRUE(Click(IDC_RECORD));
    const std::vector<TimeTicks> expected = {0, 96, 192, 288, 384, 480, 576};
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    EXPECT_EQ(KeyTimes(rig->Root(), "position"), expected);
    EXPECT_EQ(Scene().AnimationRange().end, 577);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(PlayedRecording, AFrameReorderedAheadOfTheFirstWidensTheRangeBack) {
    Scene().SetAnimationRange({0, 1000});
    SetFramesAndKey(3, 0);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(501, 1);
    Play(500, 1);  // overtaken on the way
    Play(502, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    const std::vector<TimeTicks> expected = {-48, 0, 48};
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    EXPECT_EQ(Scene().AnimationRange().start, -48);
    EXPECT_EQ(Scene().AnimationRange().end, 1000);
}

TEST_F(PlayedRecording, ATakeThatReachesTheEndOfHostTimeSaysSo) {
    SetFramesAndKey(4, 0);
    ASSERT_TRUE(Click(IDC_RECORD));
    const int last = (INT32_MAX - 1) / 48;  // the last number with a time and a tick after it
    Play(0, 1);
    Play(last, 2);  // the second has no time left, nor has anything after it
    Play(0, 1);
    ASSERT_TRUE(Click(IDC_RECORD));
    const std::vector<TimeTicks> expected = {0, last * 48};
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    EXPECT_EQ(Scene().AnimationRange().end, last * 48 + 1);
    ExpectOneBox(kTakePastHostTime, kPluginName, MB_OK | MB_ICONWARNING, nullptr);
    EXPECT_FALSE(Recording.HasBuffer());
}

TEST_F(PlayedRecording, TheTimerSeesTheEndWhenTheQueueIsFull) {
    SetFramesAndKey(2, 0);
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(1, 2);
    while (PostMessageA(Panel(), WM_NULL, 0, 0)) {
    }
    Play(3, 1);  // the buffer is full, and the message that says so finds no room
    EXPECT_FALSE(Recording.IsRecording());
    ui::RunFor(33);
    EXPECT_FALSE(Checked(IDC_RECORD));
    EXPECT_EQ(Text(IDC_RECORD), "Record");
    const std::vector<TimeTicks> expected = {0, 48};
    EXPECT_EQ(KeyTimes(box, "transform"), expected);
    ui::PumpMessages();  // the late full message, if any, finds nothing left to do
    EXPECT_EQ(Scene().KeyPassBegins(), 1);
}

TEST_F(PlayedRecording, ClosingThePanelEndsTheRecording) {
    ASSERT_TRUE(Click(IDC_RECORD));
    Play(1, 3);
    ui::PumpMessages();
    ASSERT_TRUE(ui::Close(Panel()));
    EXPECT_FALSE(Recording.IsRecording());
    EXPECT_FALSE(Recording.HasBuffer());
    Play(4, 1);  // a frame still on its way stores nothing and posts nowhere
    EXPECT_EQ(ui::PostedCount(), 0u);
}

}  // namespace
}  // namespace ostra::plugin
