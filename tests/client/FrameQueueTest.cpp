// The frame queue: a frame record packed into the flat layout of PalluxC.h (counts held to
// the record's capacities), the queue's order and counts, and its C functions on a handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "client/FrameQueue.h"
#include "client/PalluxC.h"

namespace {

using ostra::client::FrameQueue;
using ostra::client::PackFrame;

// A record as a decoder leaves it, on the heap (it is large), its arrays owned here.
struct TestFrame {
    // The parentheses value-initialise the record, so counts start at zero and a test sets just
    // what it needs.
    std::unique_ptr<sFrameOfMocapData> record{new sFrameOfMocapData()};
    // The record points into the inner vectors. When the outer one grows, they are moved and their
    // buffers keep their addresses, so pointers handed out earlier stay good for as long as this
    // TestFrame lives.
    std::vector<std::vector<float>> markers;  // x, y, z of each marker
    std::vector<std::vector<sRigidBodySample>> segments;

    sFrameOfMocapData& operator*() { return *record; }
    sFrameOfMocapData* operator->() { return record.get(); }

    // Derives the pose from the id, so a body found at the wrong offset gives itself away: id 7
    // has x 7.25 and qw 7. Quarters are exact in a float, which lets the tests compare with
    // EXPECT_EQ. The four q values are marks, not a real rotation.
    static void Pose(sRigidBodySample& body, int id) {
        body.id = id;
        const float base = static_cast<float>(id);
        body.x = base + 0.25f;
        body.y = base + 0.5f;
        body.z = base + 0.75f;
        body.qx = 0.1f;
        body.qy = 0.2f;
        body.qz = 0.3f;
        body.qw = base;
    }
    // States `count` markers but stores `stored` of them, so a test can claim more than a body may
    // have. Marker i lies at body.x + i, so the body has to be posed before this call if its
    // markers are to be told apart.
    void GiveMarkers(sRigidBodySample& body, int count, int stored) {
        markers.emplace_back();
        for (int i = 0; i < stored; ++i)
            markers.back().insert(markers.back().end(), {body.x + i, body.y, body.z});
        body.markerCount = count;
        body.markerPositions = reinterpret_cast<MarkerData*>(markers.back().data());
    }
    // Segment ids are built from the skeleton's: the third segment of skeleton 2 is 203. Without
    // an array the count is still stored as given, even a negative one, next to a null pointer; it
    // is then never used as a size.
    void AddSkeleton(int id, int count, bool withArray = true) {
        sSkeletonSample& s = record->skeletons[record->skeletonCount++];
        s.id = id;
        s.rigidBodyCount = count;
        segments.emplace_back(withArray ? static_cast<size_t>(count) : 0);
        for (int i = 0; i < (withArray ? count : 0); ++i)
            Pose(segments.back()[static_cast<size_t>(i)], id * 100 + i + 1);
        s.rigidBodies = withArray ? segments.back().data() : nullptr;
    }
};

// Copies the value out of the bytes, since an offset in a char buffer need not be aligned for T.
template <typename T>
T Read(const std::vector<char>& packed, size_t offset) {
    T value;
    EXPECT_LE(offset + sizeof value, packed.size());
    std::memcpy(&value, packed.data() + offset, sizeof value);
    return value;
}

// Fixes the byte layout with offsets written as plain numbers, so a change of the packed structs
// fails here. The blocks start at 0 (head), 32 (skeletons), 48 (bodies), 272 (marker counts), 300
// (markers) and 348 (labeled marker), and the whole ends at 364.
TEST(PackFrame, LaysOutEveryBlockInOrder) {
    TestFrame f;
    f->frameNumber = 4711;
    f->timecode = 0x01020304;
    f->timecodeSubframe = 2;
    f->rigidBodyCount = 2;
    TestFrame::Pose(f->rigidBodies[0], 7);
    TestFrame::Pose(f->rigidBodies[1], 8);
    f.GiveMarkers(f->rigidBodies[0], 3, 3);
    f.AddSkeleton(1, 2);
    f.AddSkeleton(2, 3);
    f.GiveMarkers(f.segments[1][2], 1, 1);
    f->labeledMarkerCount = 1;
    f->labeledMarkers[0] = {55, 1.5f, 2.5f, 3.5f, 0xDEADBEEF};

    std::vector<char> packed;
    PackFrame(*f, packed);
    const sPackedFrameHead head = Read<sPackedFrameHead>(packed, 0);
    EXPECT_EQ(head.frameNumber, 4711);
    EXPECT_EQ(head.timecode, 0x01020304u);
    EXPECT_EQ(head.timecodeSubframe, 2u);
    EXPECT_EQ(head.rigidBodyCount, 2);
    EXPECT_EQ(head.skeletonCount, 2);
    // All skeletons together: 2 + 3.
    EXPECT_EQ(head.segmentCount, 5);
    EXPECT_EQ(head.labeledMarkerCount, 1);
    // Body 7's three markers and the one of segment 203; the labeled marker has its own count.
    EXPECT_EQ(head.markerCount, 4);

    // The sizes of the layout, written out: 32 head, 2 x 8 skeletons, 7 x 32 bodies, 7 x 4
    // marker counts, 4 x 12 markers, 1 x 16 labeled marker.
    ASSERT_EQ(packed.size(), 32u + 16 + 224 + 28 + 48 + 16);
    EXPECT_EQ(Read<int>(packed, 32), 1);
    EXPECT_EQ(Read<int>(packed, 36), 2);
    EXPECT_EQ(Read<int>(packed, 40), 2);
    EXPECT_EQ(Read<int>(packed, 44), 3);
    // The rigid bodies come first, then the segments of all skeletons in one run. The skeleton
    // block gives just an id and a segment count, so a reader finds a skeleton's segments by
    // adding up the counts before it.
    const int ids[] = {7, 8, 101, 102, 201, 202, 203};
    for (int i = 0; i < 7; ++i) {
        const sPackedBody body = Read<sPackedBody>(packed, 48 + 32 * static_cast<size_t>(i));
        EXPECT_EQ(body.id, ids[i]) << i;
        EXPECT_EQ(body.x, static_cast<float>(ids[i]) + 0.25f) << i;
        EXPECT_EQ(body.qw, static_cast<float>(ids[i])) << i;
    }
    const int markerCounts[] = {3, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Read<int>(packed, 272 + 4 * static_cast<size_t>(i)), markerCounts[i]) << i;
    EXPECT_EQ(Read<float>(packed, 300), 7.25f);       // body 7's first marker
    // Two markers of 12 bytes further on, with x = 7.25 + 2.
    EXPECT_EQ(Read<float>(packed, 300 + 24), 9.25f);  // its third
    // The fourth marker overall belongs to segment 203: bodies without markers take no room in
    // this block.
    EXPECT_EQ(Read<float>(packed, 300 + 36), 203.25f);
    const sPackedMarker labeled = Read<sPackedMarker>(packed, 348);
    EXPECT_EQ(labeled.id, 55);
    EXPECT_EQ(labeled.z, 3.5f);
}

// Counts in the record are not taken at their word: each is brought into the range of 0 to the
// capacity, and a count whose array is missing becomes 0. Without this, packing would read past
// the record's arrays or through a null pointer.
TEST(PackFrame, KeepsCountsWithinWhatTheRecordHolds) {
    TestFrame f;
    f->rigidBodyCount = 5000;  // beyond the record's 1000
    f->skeletonCount = 0;
    f->labeledMarkerCount = -4;  // below zero
    f.AddSkeleton(3, 4, false);  // a count without an array
    f.AddSkeleton(4, -2, false);
    // Ten markers are really stored, as many as packing reads once 50 has been cut to 10.
    f.GiveMarkers(f->rigidBodies[0], 50, 10);  // beyond 10 markers a body
    f->rigidBodies[1].markerCount = 2;         // a count without an array
    f->rigidBodies[1].markerPositions = nullptr;

    std::vector<char> packed;
    PackFrame(*f, packed);
    const sPackedFrameHead head = Read<sPackedFrameHead>(packed, 0);
    EXPECT_EQ(head.rigidBodyCount, kMaxRigidBodies);
    EXPECT_EQ(head.skeletonCount, 2);
    // Both skeletons stay in the frame though their segments are gone: counts of 4 and -2 without
    // an array are each packed as 0.
    EXPECT_EQ(head.segmentCount, 0);
    EXPECT_EQ(head.labeledMarkerCount, 0);
    EXPECT_EQ(head.markerCount, kMaxMarkersPerRigidBody);
    EXPECT_EQ(Read<sPackedSkeleton>(packed, 32).segmentCount, 0);
    EXPECT_EQ(Read<sPackedSkeleton>(packed, 40).segmentCount, 0);
    const size_t counts = 32 + 16 + 32 * static_cast<size_t>(kMaxRigidBodies);
    EXPECT_EQ(Read<int>(packed, counts), kMaxMarkersPerRigidBody);
    EXPECT_EQ(Read<int>(packed, counts + 4), 0);
    // With 1000 bodies and 10 markers: 32 + 16 + 32000 = 32048 up to the counts, then 4000 and
    // 120, so 36168 bytes.
    EXPECT_EQ(packed.size(), counts + 4 * kMaxRigidBodies + 12 * kMaxMarkersPerRigidBody);
}

// Frames numbered n with nothing else in them.
class QueueTest : public ::testing::Test {
protected:
    // The same record serves for each push and is overwritten by the next. Tests that get the
    // earlier numbers back therefore also show that the queue keeps a packed copy and not a
    // reference to the record.
    void Push(FrameQueue& queue, int number) {
        frame->frameNumber = number;
        queue.Push(*frame);
    }
    static int Number(const char* buffer) {
        sPackedFrameHead head;
        std::memcpy(&head, buffer, sizeof head);
        return head.frameNumber;
    }
    TestFrame frame;
    char buffer[256] = {};
    int bytes = 0;
};

// With room for two, the third push throws out frame 1. Received counts the dropped frame as well,
// so it is 3 while 2 are queued.
TEST_F(QueueTest, AFullQueueDropsTheOldestAndCountsIt) {
    FrameQueue queue(2);
    for (int n = 1; n <= 3; ++n)
        Push(queue, n);
    FrameQueue::Counts counts = queue.GetCounts();
    EXPECT_EQ(counts.received, 3);
    EXPECT_EQ(counts.dropped, 1);
    EXPECT_EQ(counts.queued, 2);
    EXPECT_EQ(counts.capacity, 2);
    for (int expected : {2, 3}) {
        ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
        EXPECT_EQ(bytes, static_cast<int>(sizeof(sPackedFrameHead)));
        EXPECT_EQ(Number(buffer), expected);
    }
    EXPECT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::None);
}

// Taking the latest of 1 to 4 empties the queue: 1, 2 and 3 count as skipped by the reader, which
// is kept apart from frames dropped for lack of room.
TEST_F(QueueTest, TheLatestPassesOverTheOlderOnes) {
    FrameQueue queue(8);
    EXPECT_EQ(queue.TakeLatest(buffer, sizeof buffer, bytes), FrameQueue::Taken::None);
    for (int n = 1; n <= 4; ++n)
        Push(queue, n);
    ASSERT_EQ(queue.TakeLatest(buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 4);
    EXPECT_EQ(queue.GetCounts().skipped, 3);
    EXPECT_EQ(queue.GetCounts().dropped, 0);
    EXPECT_EQ(queue.TakeLatest(buffer, sizeof buffer, bytes), FrameQueue::Taken::None);
    Push(queue, 5);  // the ring goes on after the slot the latest came from
    ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 5);
}

TEST_F(QueueTest, AQueueEmptiedByEitherTakeKeepsOrderAndDropsWhenItFillsAgain) {
    // An emptied queue starts again at its first slot, wherever the ring stood.
    FrameQueue queue(2);
    Push(queue, 1);
    ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    for (int n = 2; n <= 4; ++n)
        Push(queue, n);  // 2 makes room for 4
    for (int expected : {3, 4}) {
        ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
        EXPECT_EQ(Number(buffer), expected);
    }
    Push(queue, 5);
    Push(queue, 6);
    ASSERT_EQ(queue.TakeLatest(buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 6);
    for (int n = 7; n <= 9; ++n)
        Push(queue, n);  // 7 makes room for 9
    for (int expected : {8, 9}) {
        ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
        EXPECT_EQ(Number(buffer), expected);
    }
    EXPECT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::None);
    // The counts add up: of 9 received, 6 were taken (1, 3, 4, 6, 8, 9), 2 were dropped (2 and 7)
    // and 1 was skipped (5).
    const FrameQueue::Counts counts = queue.GetCounts();
    EXPECT_EQ(counts.received, 9);
    EXPECT_EQ(counts.dropped, 2);
    EXPECT_EQ(counts.skipped, 1);
}

TEST_F(QueueTest, ABufferTooSmallLeavesTheFrameQueuedAndTellsItsSize) {
    FrameQueue queue(2);
    frame->labeledMarkerCount = 3;
    Push(queue, 9);
    // 32 + 3 x 16 = 80 bytes, so the 40 offered below hold the head but not the markers.
    const int needed = static_cast<int>(sizeof(sPackedFrameHead) + 3 * sizeof(sPackedMarker));
    EXPECT_EQ(queue.TakeOldest(0, buffer, 40, bytes), FrameQueue::Taken::TooSmall);
    EXPECT_EQ(bytes, needed);
    // No buffer and a size of 0 is a way to ask for the size: the answer is TooSmall and the frame
    // stays for the next take.
    EXPECT_EQ(queue.TakeLatest(nullptr, 0, bytes), FrameQueue::Taken::TooSmall);
    // A buffer of exactly the size told is enough, and now the frame leaves the queue.
    ASSERT_EQ(queue.TakeOldest(0, buffer, needed, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 9);
    EXPECT_EQ(queue.GetCounts().queued, 0);
}

TEST_F(QueueTest, ClosingWakesAWaitingReaderAndKeepsWhatIsQueued) {
    FrameQueue queue(4);
    // Atomic because this thread looks at it while the reader may be writing it; -1 stands for no
    // answer yet.
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char own[64];
        int n = 0;
        result = static_cast<int>(queue.TakeOldest(-1, own, sizeof own, n));  // no limit
    });
    // Gives the reader time to start and to begin its wait, so that the close has something to
    // wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, -1);  // still waiting
    queue.Close();
    reader.join();
    EXPECT_EQ(result, static_cast<int>(FrameQueue::Taken::Closed));

    FrameQueue full(4);
    Push(full, 1);
    full.Close();
    Push(full, 2);  // after the close: not queued
    EXPECT_EQ(full.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 1);
    // Closed is reported once the remaining frame has been taken. A reader can therefore go on
    // until it sees Closed and lose nothing that was queued before.
    EXPECT_EQ(full.TakeOldest(1000, buffer, sizeof buffer, bytes), FrameQueue::Taken::Closed);
    // A frame pushed after the close is not even counted as received.
    EXPECT_EQ(full.GetCounts().received, 1);
}

#ifdef __linux__
// Counts how often the calling thread gave up the processor of its own accord, as it does when it
// blocks. RUSAGE_THREAD leaves out other threads and is particular to Linux, hence the #ifdef
// around it.
long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST_F(QueueTest, AZeroTimeOutOnAnEmptyQueueAnswersWithoutSleeping) {
    // Polling an empty queue (drain, get_frame(0)) must not put the reader to sleep: a sleep
    // shows as a voluntary context switch of this thread.
    FrameQueue queue(4);
    const long before = VoluntarySwitches();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(queue.TakeOldest(0, buffer, sizeof buffer, bytes), FrameQueue::Taken::None);
    EXPECT_EQ(VoluntarySwitches() - before, 0);
}
#endif

// The push ends the wait; the 10 seconds are just a bound that keeps a failing test from hanging.
// The other thread uses the shared frame and this one the shared buffer, so they touch no common
// member of the fixture.
TEST_F(QueueTest, AReaderWaitsForTheNextFrame) {
    FrameQueue queue(4);
    std::thread listener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Push(queue, 77);
    });
    EXPECT_EQ(queue.TakeOldest(10000, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 77);
    listener.join();
}

TEST_F(QueueTest, ANudgeEndsTheWaitsThatWatchForItEvenOneGivenBeforeTheWaitBegan) {
    FrameQueue queue(4);
    // Given between reading the count and waiting: the wait ends at once, with nothing taken.
    const unsigned seen = queue.Nudges();
    queue.Nudge();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.TakeOldestUnlessNudged(seen, 10000, buffer, sizeof buffer, bytes),
              FrameQueue::Taken::None);
    // A time-out would return None as well, so the result alone does not prove the nudge worked;
    // ending well before the 10 second limit does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Given while it waits.
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char own[64];
        int n = 0;
        // With no limit set, None can come from a nudge alone and not from a time-out.
        result =
            static_cast<int>(queue.TakeOldestUnlessNudged(queue.Nudges(), -1, own, sizeof own, n));
    });
    // The nudge has to come after the reader has fetched its count; one given earlier would
    // already be in that count and would not end the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, -1);
    queue.Nudge();
    reader.join();
    EXPECT_EQ(result, static_cast<int>(FrameQueue::Taken::None));
    // A plain take waits on through nudges, for its frame.
    std::thread listener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        queue.Nudge();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Push(queue, 5);
    });
    // The nudge comes after about 30 ms and the frame after about 60. If TakeOldest answered to
    // nudges, it would return None here instead of frame 5.
    EXPECT_EQ(queue.TakeOldest(10000, buffer, sizeof buffer, bytes), FrameQueue::Taken::Frame);
    EXPECT_EQ(Number(buffer), 5);
    listener.join();
}

TEST(PalluxCFrameQueue, DestroyingTheHandleReleasesAWaitingReader) {
    // The caller should close the queue first; destroying the handle alone must not leave a
    // reader waiting in memory that is gone.
    PalluxClientHandle* client = PalluxClient_Create(1);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(PalluxClient_StartFrameQueue(client, 4), 0);
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char buffer[64];
        int bytes = 0;
        result = PalluxClient_NextPackedFrame(client, -1, buffer, sizeof buffer, &bytes);
    });
    // Lets the reader get into its wait inside the queue before the handle is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PalluxClient_Destroy(client);
    reader.join();
    // The same result a closed queue gives, so the reader can treat both endings alike.
    EXPECT_EQ(result, 6);
}

// Walks through the result codes of the C functions: 0 for success, 1 for starting a queue when
// there is one, 3 for a missing handle, queue or size pointer, 5 for nothing queued and 6 for
// closed.
TEST(PalluxCFrameQueue, ResultsWithoutAQueueOrAHandle) {
    char buffer[64];
    int bytes = 0;
    sFrameQueueCounts counts{};
    EXPECT_EQ(PalluxClient_StartFrameQueue(nullptr, 4), 3);
    EXPECT_EQ(PalluxClient_NextPackedFrame(nullptr, 0, buffer, sizeof buffer, &bytes), 3);
    EXPECT_EQ(PalluxClient_LatestPackedFrame(nullptr, buffer, sizeof buffer, &bytes), 3);
    EXPECT_EQ(PalluxClient_CloseFrameQueue(nullptr), 3);
    EXPECT_EQ(PalluxClient_GetFrameQueueCounts(nullptr, &counts), 3);

    PalluxClientHandle* client = PalluxClient_Create(0);
    ASSERT_NE(client, nullptr);
    // The handle is valid here but has no queue yet, which gives the same 3 as no handle at all.
    EXPECT_EQ(PalluxClient_NextPackedFrame(client, 0, buffer, sizeof buffer, &bytes), 3);
    EXPECT_EQ(PalluxClient_GetFrameQueueCounts(client, &counts), 3);
    EXPECT_EQ(PalluxClient_StartFrameQueue(client, 0), 0);  // room for one at least
    EXPECT_EQ(PalluxClient_StartFrameQueue(client, 9), 1);
    ASSERT_EQ(PalluxClient_GetFrameQueueCounts(client, &counts), 0);
    // The 0 asked for was raised to 1, and the refused second start with 9 left the first queue as
    // it was.
    EXPECT_EQ(counts.capacity, 1);
    EXPECT_EQ(PalluxClient_NextPackedFrame(client, 0, buffer, sizeof buffer, nullptr), 3);
    EXPECT_EQ(PalluxClient_NextPackedFrame(client, 0, buffer, sizeof buffer, &bytes), 5);
    EXPECT_EQ(PalluxClient_LatestPackedFrame(client, buffer, sizeof buffer, &bytes), 5);
    EXPECT_EQ(PalluxClient_CloseFrameQueue(client), 0);
    // An endless wait is fine on a closed, empty queue: it returns at once, where an open one
    // would hold the test up for good.
    EXPECT_EQ(PalluxClient_NextPackedFrame(client, -1, buffer, sizeof buffer, &bytes), 6);
    PalluxClient_Destroy(client);
}

}  // namespace
