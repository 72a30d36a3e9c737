// The recording buffer: packing of stored frames, sizing against the memory available, the key
// interval, the end of a full recording and the handover between the two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "platform/ui/StandinUI.h"
#include "plugin/PanelIds.h"
#include "plugin/Recording.h"
#include "tests/plugin/TestFrames.h"

using plugintest::TestFrame;

namespace {

constexpr int kHalden = 1;
constexpr int kOstra = 0;

TEST(FrameDataFill, PacksSkeletonsAndPutsRigidBodiesRightAfter) {
    struct Case {
        const char* what;
        int serverType;
        std::vector<int> skeletons;  // segments of each
        int rigidBodies;
        int capacity;
    };
    const Case cases[] = {
        {"short Halden skeleton", kHalden, {19}, 2, 23},
        {"long skeleton cut at the block", kOstra, {30}, 0, 28},
        {"skeleton that does not fit stops the skeletons", kHalden, {21, 21}, 3, 30},
        {"rigid bodies cut to the room left", kHalden, {21}, 5, 23},
    };
    // Expected marks: skeleton i's segments are 100 * (i + 1) + k, rigid body j is 1000 + j.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame frame(77);
        for (size_t i = 0; i < c.skeletons.size(); ++i) {
            frame.Skeleton(c.skeletons[i], 100.0f * static_cast<float>(i + 1));
        }
        for (int j = 0; j < c.rigidBodies; ++j) {
            frame.RigidBody(50 + j, 1000.0f + static_cast<float>(j));
        }
        CFrameData stored;
        ASSERT_EQ(stored.Allocate(c.capacity), 1);
        stored.Fill(c.serverType, *frame);

        std::vector<float> expected;
        const int block = c.serverType ? 21 : 26;
        for (size_t i = 0; i < c.skeletons.size(); ++i) {
            const int k = std::min(block, c.skeletons[i]);
            if (static_cast<int>(expected.size()) + k > c.capacity) {
                break;
            }
            for (int s = 0; s < k; ++s) {
                expected.push_back(100.0f * static_cast<float>(i + 1) + static_cast<float>(s));
            }
        }
        for (int j = 0; j < c.rigidBodies && static_cast<int>(expected.size()) < c.capacity; ++j) {
            expected.push_back(1000.0f + static_cast<float>(j));
        }

        EXPECT_EQ(stored.FrameNumber, 77);
        ASSERT_EQ(stored.RecordCount, static_cast<int>(expected.size()));
        for (int r = 0; r < stored.RecordCount; ++r) {
            EXPECT_EQ(stored.Records[r].x, expected[r]) << "record " << r;
        }
    }
}

TEST(FrameDataFill, NineteenHaldenSegmentsAndTwoRigidBodies) {
    TestFrame frame(5);
    frame.Skeleton(19, 0.0f).RigidBody(7, 500.0f).RigidBody(8, 600.0f);
    CFrameData stored;
    ASSERT_EQ(stored.Allocate(23), 1);
    stored.Fill(kHalden, *frame);
    ASSERT_EQ(stored.RecordCount, 21);
    EXPECT_EQ(stored.Records[18].id, 19);
    EXPECT_EQ(stored.Records[19].id, 7);
    EXPECT_EQ(stored.Records[20].id, 8);
}

TEST(FrameDataFill, CountsBeyondTheRecordsCopyNothingOutside) {
    TestFrame frame(1);
    frame.Skeleton(3, 0.0f);
    frame->skeletons[0].rigidBodies = nullptr;  // a count without an array
    frame->rigidBodyCount = -4;
    CFrameData stored;
    ASSERT_EQ(stored.Allocate(10), 1);
    stored.Fill(kOstra, *frame);
    EXPECT_EQ(stored.RecordCount, 0);

    frame->skeletonCount = 1 << 30;  // clamped to the record's capacity, all empty skeletons
    frame->rigidBodyCount = 1 << 30;
    stored.Fill(kOstra, *frame);
    EXPECT_EQ(stored.RecordCount, 10);
}

TEST(FrameDataFill, WithoutRecordsOnlyTheFrameNumberIsKept) {
    TestFrame frame(42);
    frame.RigidBody(1, 1.0f);
    CFrameData stored;
    stored.Fill(kHalden, *frame);
    EXPECT_EQ(stored.FrameNumber, 42);
    EXPECT_EQ(stored.RecordCount, 0);
}

// ---- Sizing ----

std::uint64_t gAvailable = 0;
std::uint64_t Available() {
    return gAvailable;
}

class RecordingSizing : public ::testing::Test {
protected:
    void SetUp() override { recording.SetAvailableMemoryProbe(Available); }
    CRecording recording;
};

TEST_F(RecordingSizing, RefusesWhatTheMachineCannotHoldBeforeAllocating) {
    std::uint64_t bytes = 0;
    ASSERT_TRUE(CRecording::RequiredBytes(750, 23, &bytes));
    EXPECT_GE(bytes, 750u * 23u * sizeof(sRigidBodySample));

    gAvailable = bytes;  // all of it would leave the host nothing
    EXPECT_EQ(recording.Allocate(750, 23), 0);
    EXPECT_FALSE(recording.HasBuffer());

    gAvailable = bytes * 2;
    EXPECT_EQ(recording.Allocate(750, 23), 1);
    EXPECT_EQ(recording.Slots(), 750);

    // A refused size also frees the earlier buffer: the new recording replaces it either way.
    gAvailable = 0;
    EXPECT_EQ(recording.Allocate(1, 1), 0);
    EXPECT_FALSE(recording.HasBuffer());
}

TEST_F(RecordingSizing, HugeAndNegativeSizesFailWithoutAllocating) {
    gAvailable = UINT64_MAX;  // nothing known: only the representable sizes count
    std::uint64_t bytes = 0;
    EXPECT_FALSE(CRecording::RequiredBytes(-1, 23, &bytes));
    EXPECT_FALSE(CRecording::RequiredBytes(10, -1, &bytes));
    EXPECT_EQ(recording.Allocate(-1, 23), 0);

    // A million frames of the largest description count is representable but, at several
    // gigabytes, more than this machine offers to a test.
    gAvailable = std::uint64_t(1) << 30;
    EXPECT_EQ(recording.Allocate(INT_MAX, 200 * 26), 0);
    EXPECT_FALSE(recording.HasBuffer());
}

TEST_F(RecordingSizing, NoSlotsIsAnEmptyBufferThatIsFullAtOnce) {
    gAvailable = UINT64_MAX;
    ASSERT_EQ(recording.Allocate(0, 23), 1);
    EXPECT_TRUE(recording.HasBuffer());
    recording.Start(nullptr, 4);
    TestFrame frame(1);
    recording.RecordFrame(kHalden, *frame);
    EXPECT_FALSE(recording.IsRecording());
    EXPECT_TRUE(recording.TakeFullSignal());
    EXPECT_FALSE(recording.TakeFullSignal());
}

// ---- Storing frames ----

// A small dialog that keeps the recording messages posted to it.
struct Inbox {
    static std::vector<std::pair<UINT, LPARAM>> messages;
    static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_RECORDED_FRAMES || message == WM_RECORDING_FULL) {
            messages.emplace_back(message, lParam);
        }
        return 0;
    }
};
std::vector<std::pair<UINT, LPARAM>> Inbox::messages;

class RecordingFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ostra::ui::Reset();
        Inbox::messages.clear();
        window = ostra::ui::CreateDialogFromScript("1 DIALOG 0, 0, 50, 20\nBEGIN\nEND\n",
                                                   MAKEINTRESOURCEA(1), nullptr, Inbox::Proc, 0);
        ASSERT_NE(window, nullptr) << ostra::ui::LastError();
        recording.SetAvailableMemoryProbe([]() -> std::uint64_t { return UINT64_MAX; });
    }
    void TearDown() override { ostra::ui::Reset(); }

    void Stream(int first, int count) {
        for (int i = 0; i < count; ++i) {
            TestFrame frame(first + i);
            frame.RigidBody(1, static_cast<float>(first + i));
            recording.RecordFrame(kHalden, *frame);
        }
    }

    HWND window = nullptr;
    CRecording recording;
};

TEST_F(RecordingFrames, KeyIntervalStoresTheFirstFrameThenEveryNth) {
    ASSERT_EQ(recording.Allocate(3000 / 4, 1), 1);
    recording.Start(window, 4);
    Stream(100, 10);
    ostra::ui::PumpMessages();

    int stored = 0;
    recording.Stop();
    CFrameData* buffer = recording.TakeBuffer(&stored);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(stored, 3);
    EXPECT_EQ(buffer[0].FrameNumber, 100);
    EXPECT_EQ(buffer[1].FrameNumber, 104);
    EXPECT_EQ(buffer[2].FrameNumber, 108);
    delete[] buffer;

    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_RECORDED_FRAMES, 4}, {WM_RECORDED_FRAMES, 8}, {WM_RECORDED_FRAMES, 12}};
    EXPECT_EQ(Inbox::messages, expected);
}

TEST_F(RecordingFrames, IntervalZeroStoresEveryFrameAndFullEndsOnce) {
    ASSERT_EQ(recording.Allocate(2, 1), 1);
    recording.Start(window, 0);
    Stream(1, 5);  // two stored, the third finds the buffer full, the rest are not recording
    ostra::ui::PumpMessages();

    EXPECT_FALSE(recording.IsRecording());
    EXPECT_EQ(recording.StoredFrames(), 2);
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_RECORDED_FRAMES, 1}, {WM_RECORDED_FRAMES, 2}, {WM_RECORDING_FULL, 0}};
    EXPECT_EQ(Inbox::messages, expected);
    EXPECT_TRUE(recording.TakeFullSignal());
}

TEST_F(RecordingFrames, AFullQueueDoesNotLoseTheEnd) {
    ASSERT_EQ(recording.Allocate(1, 1), 1);
    recording.Start(window, 0);
    Stream(1, 1);
    while (PostMessageA(window, WM_NULL, 0, 0)) {
    }
    Stream(2, 1);  // full, and its message finds no room
    EXPECT_FALSE(recording.IsRecording());
    EXPECT_TRUE(recording.TakeFullSignal());
}

TEST_F(RecordingFrames, StoppingWhileTheDataThreadStoresNeverTearsAFrame) {
    // The data thread streams while this thread starts, stops and takes buffers away; every
    // frame taken is whole (its records agree with its frame number) and the counts agree.
    std::atomic<bool> done{false};
    std::thread data([&] {
        TestFrame frame(0);
        frame.Skeleton(21, 0.0f).RigidBody(1, 0.0f);
        for (int n = 1; !done.load() && n < 2000000; ++n) {
            frame->frameNumber = n;
            for (int k = 0; k < 21; ++k) {
                frame->skeletons[0].rigidBodies[k].x = static_cast<float>(n);
            }
            frame->rigidBodies[0].x = static_cast<float>(n);
            recording.RecordFrame(kHalden, *frame);
        }
    });
    long total = 0;
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(recording.Allocate(50, 22), 1);
        recording.Start(window, round % 3);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        recording.Stop();
        int stored = 0;
        CFrameData* buffer = recording.TakeBuffer(&stored);
        ASSERT_NE(buffer, nullptr);
        ASSERT_LE(stored, 50);
        total += stored;
        for (int i = 0; i < stored; ++i) {
            ASSERT_EQ(buffer[i].RecordCount, 22);
            for (int r = 0; r < 22; ++r) {
                ASSERT_EQ(buffer[i].Records[r].x, static_cast<float>(buffer[i].FrameNumber));
            }
        }
        delete[] buffer;
        while (ostra::ui::PostedCount() > 0) {
            ostra::ui::PumpMessages();
        }
    }
    done = true;
    data.join();
    EXPECT_GT(total, 0);  // the two threads did meet
}

}  // namespace
