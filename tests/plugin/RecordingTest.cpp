// The recording buffer: packing of stored frames, sizing against the memory available, the key
// interval, the end of a full recording and the handover between the two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "host/standin/ui/StandinUI.h"
#include "plugin/PanelIds.h"
#include "plugin/Recording.h"
#include "retarget/PoseTable.h"
#include "tests/plugin/TestFrames.h"

using namespace ostra::plugin;

using ostra::plugin::TestFrame;

namespace {

// Server type codes handed to Fill, RecordFrame and LoadPoseFromFrame. In the tests below the
// nonzero code goes with skeleton blocks of 21 entries, zero with blocks of 26.
constexpr int kHalden = 1;
constexpr int kOstra = 0;

// Runs of stored entries: `count` entries from `first` marked base, base + 1, ...
struct EntryRun {
    // `first` indexes the stored records, `base` is the x value expected there: {21, 200, 9} means
    // entries 21 to 29 hold 200 to 208.
    int first, base, count;
};

// Each segment and rigid body carries its own x value, so an entry that lands in the wrong slot
// shows up as a wrong number and not just as a wrong count.
TEST(FrameDataFill, KeepsTheLivePoseTablesLayout) {
    struct Case {
        const char* what;
        int serverType;
        std::vector<int> skeletons;  // segments of each
        int rigidBodies;
        // The entries allocated, which may exceed what the frame fills: the 30-segment skeleton in
        // 28 entries stores one block of 26, so RecordCount is 26.
        int capacity;
        int recordCount;
        // Gaps between runs are the padding. Two Ostra skeletons of 24 segments leave entries 24,
        // 25, 50 and 51 empty, and the rigid bodies start at 2 * 26 = 52.
        std::vector<EntryRun> runs;  // every other entry below recordCount stays empty
    };
    // Skeleton i's segments are marked 100 * (i + 1) + k, rigid body j 1000 + j.
    const Case cases[] = {
        {"short Halden skeleton: its block is padded, the rigid bodies follow the block",
         kHalden,
         {19},
         2,
         23,
         23,
         {{0, 100, 19}, {21, 1000, 2}}},
        {"two Ostra skeletons without toes and two rigid bodies",
         kOstra,
         {24, 24},
         2,
         54,
         54,
         {{0, 100, 24}, {26, 200, 24}, {52, 1000, 2}}},
        {"two Ostra skeletons with toes",
         kOstra,
         {26, 26},
         1,
         53,
         53,
         {{0, 100, 26}, {26, 200, 26}, {52, 1000, 1}}},
        {"two Halden skeletons",
         kHalden,
         {21, 21},
         1,
         43,
         43,
         {{0, 100, 21}, {21, 200, 21}, {42, 1000, 1}}},
        {"long skeleton cut at the block", kOstra, {30}, 0, 28, 26, {{0, 100, 26}}},
        {"a frame larger than the buffer keeps its first entries",
         kHalden,
         {21, 21},
         3,
         30,
         30,
         {{0, 100, 21}, {21, 200, 9}}},
        {"rigid bodies cut to the room left",
         kHalden,
         {21},
         5,
         23,
         23,
         {{0, 100, 21}, {21, 1000, 2}}},
    };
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

        EXPECT_EQ(stored.FrameNumber, 77);
        // Must stop the test on a mismatch: the loop below walks RecordCount entries and indexes
        // `expected`, which has only c.recordCount of them.
        ASSERT_EQ(stored.RecordCount, c.recordCount);
        std::vector<float> expected(static_cast<size_t>(c.recordCount), 0.0f);
        for (const EntryRun& run : c.runs) {
            for (int k = 0; k < run.count; ++k) {
                expected[static_cast<size_t>(run.first + k)] = static_cast<float>(run.base + k);
            }
        }
        for (int r = 0; r < stored.RecordCount; ++r) {
            EXPECT_EQ(stored.Records[r].x, expected[static_cast<size_t>(r)]) << "entry " << r;
            // Zero can stand for an empty entry because the smallest mark in use is 100. Padding
            // must have id 0 as well, not just a zero position.
            if (expected[static_cast<size_t>(r)] == 0.0f) {
                EXPECT_EQ(stored.Records[r].id, 0) << "entry " << r;
            }
        }
    }
}

// Loads one frame by both routes, Fill into a record and LoadPoseFromFrame into PoseTable, and
// compares the bytes, so the two layouts cannot drift apart unnoticed.
TEST(FrameDataFill, StoresWhatTheLiveTableHoldsForTheSameFrame) {
    // Every entry the live table writes for a frame is stored at the same index.
    for (const int serverType : {kHalden, kOstra}) {
        SCOPED_TRACE(serverType ? "Halden" : "Ostra");
        TestFrame frame(3);
        frame.Skeleton(24, 100.0f).Skeleton(19, 200.0f).Skeleton(26, 300.0f);
        for (int j = 0; j < 4; ++j) {
            frame.RigidBody(60 + j, 1000.0f + static_cast<float>(j));
        }
        const int stride = serverType ? 21 : 26;
        // Three blocks and four rigid bodies: 3 * 21 + 4 = 67 entries for Halden, 3 * 26 + 4 = 82
        // for Ostra.
        const int count = 3 * stride + 4;
        CFrameData stored;
        ASSERT_EQ(stored.Allocate(count), 1);
        stored.Fill(serverType, *frame);
        ASSERT_EQ(stored.RecordCount, count);
        ASSERT_EQ(LoadPoseFromFrame(serverType, frame.get()), count);
        for (int i = 0; i < 3; ++i) {
            // The 26-segment skeleton is cut to 21 under Halden. For shorter skeletons only the
            // real segments are compared, so this test says nothing about the padding after them.
            const int segments = std::min(stride, frame->skeletons[i].rigidBodyCount);
            std::vector<sRigidBodySample> live(static_cast<size_t>(segments));
            ASSERT_TRUE(PoseTable.CopyEntries(i * stride, segments, live.data()));
            for (int k = 0; k < segments; ++k) {
                // Comparing whole samples covers the ids and rotations too, not just the marked x.
                EXPECT_EQ(std::memcmp(&live[k], &stored.Records[i * stride + k], sizeof live[k]), 0)
                    << "skeleton " << i << " segment " << k;
            }
        }
        sRigidBodySample bodies[4];
        ASSERT_TRUE(PoseTable.CopyEntries(3 * stride, 4, bodies));
        EXPECT_EQ(std::memcmp(bodies, stored.Records.get() + 3 * stride, sizeof bodies), 0);
    }
}

// Feeds Fill counts that the frame's arrays do not back. The single Ostra block of 26 is cut to
// the ten allocated entries, which stay zero because there are no segments to copy.
TEST(FrameDataFill, CountsBeyondTheRecordsCopyNothingOutside) {
    TestFrame frame(1);
    frame.Skeleton(3, 7.0f);
    frame->skeletons[0].rigidBodies = nullptr;  // a count without an array: an empty block
    frame->rigidBodyCount = -4;
    CFrameData stored;
    ASSERT_EQ(stored.Allocate(10), 1);
    stored.Fill(kOstra, *frame);
    EXPECT_EQ(stored.RecordCount, 10);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(stored.Records[r].x, 0.0f) << "entry " << r;
    }

    // 2^30 blocks of 26 entries do not fit a 32-bit int, so the count has to be bounded before it
    // is multiplied. The first block alone uses up all ten entries.
    frame->skeletonCount = 1 << 30;  // clamped to the record's capacity, all empty skeletons
    frame->rigidBodyCount = 1 << 30;
    stored.Fill(kOstra, *frame);
    EXPECT_EQ(stored.RecordCount, 10);
}

// Fill without a preceding Allocate must leave RecordCount at 0, so that a loop over the records
// never touches storage that was not allocated.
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
// Stands in for the machine's free memory. Each test sets gAvailable before calling Allocate, and
// can change it between calls on the same recording.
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
    // Only a lower bound, 17250 samples, so that bookkeeping per frame may be added without
    // breaking the test.
    EXPECT_GE(bytes, 750u * 23u * sizeof(sRigidBodySample));

    gAvailable = bytes;  // all of it would leave the host nothing
    EXPECT_EQ(recording.Allocate(750, 23), 0);
    EXPECT_FALSE(recording.HasBuffer());

    // Equal to the need is refused and twice the need is accepted; where between the two the limit
    // lies is left open here.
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
    // A negative slot or record count is rejected by the size calculation itself, even though the
    // probe reports unlimited memory.
    EXPECT_FALSE(CRecording::RequiredBytes(-1, 23, &bytes));
    EXPECT_FALSE(CRecording::RequiredBytes(10, -1, &bytes));
    EXPECT_EQ(recording.Allocate(-1, 23), 0);

    // A million frames of the largest description count is representable but, at several
    // gigabytes, more than this machine offers to a test.
    gAvailable = std::uint64_t(1) << 30;
    // INT_MAX slots of 5200 records are about 1.1e13 samples, far above the 1 GiB offered. The
    // size needs 64-bit arithmetic, since a wrapped product could look small enough to allocate.
    EXPECT_EQ(recording.Allocate(INT_MAX, 200 * 26), 0);
    EXPECT_FALSE(recording.HasBuffer());
}

TEST_F(RecordingSizing, NoSlotsIsAnEmptyBufferThatIsFullAtOnce) {
    gAvailable = UINT64_MAX;
    ASSERT_EQ(recording.Allocate(0, 23), 1);
    EXPECT_TRUE(recording.HasBuffer());
    // With no window there is nobody to post to, so the end can be seen only through
    // TakeFullSignal. Taking the signal clears it, hence false on the second call.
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
    // Static because the dialog procedure is a plain callback without an instance. SetUp empties
    // it so that messages do not carry over between tests.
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
        ostra::standin::Reset();
        Inbox::messages.clear();
        window = ostra::standin::CreateDialogFromScript(
            "1 DIALOG 0, 0, 50, 20\nBEGIN\nEND\n", MAKEINTRESOURCEA(1), nullptr, Inbox::Proc, 0);
        ASSERT_NE(window, nullptr) << ostra::standin::LastError();
        recording.SetAvailableMemoryProbe([]() -> std::uint64_t { return UINT64_MAX; });
    }
    void TearDown() override { ostra::standin::Reset(); }

    // Runs on the calling thread, so every RecordFrame call has returned before the test pumps
    // messages or inspects the buffer.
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
    // Frames 100 to 109 at interval 4 store 100, 104 and 108.
    Stream(100, 10);
    ostra::standin::PumpMessages();

    int stored = 0;
    recording.Stop();
    // Hands over ownership of the frames together with how many of the 750 slots were filled; the
    // slots past `stored` hold no recorded frame.
    const std::unique_ptr<CFrameData[]> buffer = recording.TakeBuffer(&stored);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(stored, 3);
    EXPECT_EQ(buffer[0].FrameNumber, 100);
    EXPECT_EQ(buffer[1].FrameNumber, 104);
    EXPECT_EQ(buffer[2].FrameNumber, 108);

    // The message carries stored frames times the interval, not frames received: the third store
    // reports 3 * 4 = 12 although only ten frames arrived.
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_RECORDED_FRAMES, 4}, {WM_RECORDED_FRAMES, 8}, {WM_RECORDED_FRAMES, 12}};
    EXPECT_EQ(Inbox::messages, expected);
}

// Interval 0 counts as 1 in the progress messages too, which therefore report 1 and 2 instead of
// 0.
TEST_F(RecordingFrames, IntervalZeroStoresEveryFrameAndFullEndsOnce) {
    ASSERT_EQ(recording.Allocate(2, 1), 1);
    recording.Start(window, 0);
    Stream(1, 5);  // two stored, the third finds the buffer full, the rest are not recording
    ostra::standin::PumpMessages();

    EXPECT_FALSE(recording.IsRecording());
    EXPECT_EQ(recording.StoredFrames(), 2);
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_RECORDED_FRAMES, 1}, {WM_RECORDED_FRAMES, 2}, {WM_RECORDING_FULL, 0}};
    EXPECT_EQ(Inbox::messages, expected);
    // The signal is raised even when the full message was delivered, so a receiver that acts on
    // the message still has a signal to take.
    EXPECT_TRUE(recording.TakeFullSignal());
}

TEST_F(RecordingFrames, AFullQueueDoesNotLoseTheEnd) {
    ASSERT_EQ(recording.Allocate(1, 1), 1);
    recording.Start(window, 0);
    Stream(1, 1);
    // Posts until the queue refuses, so that the next WM_RECORDING_FULL cannot be delivered and
    // only the signal is left to report the end.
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
        // The bound ends the thread even if `done` is never set, and keeps n below 2^24, where
        // every integer converts to float exactly; the comparison with FrameNumber relies on that.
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
        // 22 records are one block of 21 plus the rigid body. The data thread keeps calling
        // RecordFrame during this call, while no recording is running.
        ASSERT_EQ(recording.Allocate(50, 22), 1);
        recording.Start(window, round % 3);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Stop comes before TakeBuffer, and the checks below read the frames without a lock: a
        // store still in progress would show as records that disagree with the frame number.
        recording.Stop();
        int stored = 0;
        const std::unique_ptr<CFrameData[]> buffer = recording.TakeBuffer(&stored);
        ASSERT_NE(buffer, nullptr);
        ASSERT_LE(stored, 50);
        total += stored;
        for (int i = 0; i < stored; ++i) {
            ASSERT_EQ(buffer[i].RecordCount, 22);
            for (int r = 0; r < 22; ++r) {
                ASSERT_EQ(buffer[i].Records[r].x, static_cast<float>(buffer[i].FrameNumber));
            }
        }
        // Empties the queue each round so that progress messages do not pile up over the 200
        // rounds.
        while (ostra::standin::PostedCount() > 0) {
            ostra::standin::PumpMessages();
        }
    }
    // Set before join, which would otherwise wait for the thread to run through its two million
    // frames.
    done = true;
    data.join();
    // A round may store nothing in its 200 microseconds. If every round did, the checks above
    // would have passed without looking at a single frame.
    EXPECT_GT(total, 0);  // the two threads did meet
}

}  // namespace
