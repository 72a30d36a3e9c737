#include "client/FrameQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/PalluxC.h"

namespace ostra::client {

namespace {

int Within(int count, int capacity) {
    return std::max(0, std::min(count, capacity));
}

int MarkersOf(const sRigidBodySample& body) {
    return body.markerPositions != nullptr ? Within(body.markerCount, kMaxMarkersPerRigidBody) : 0;
}

int SegmentsOf(const sSkeletonSample& skeleton) {
    return skeleton.rigidBodies != nullptr ? std::max(0, skeleton.rigidBodyCount) : 0;
}

template <typename T>
T* At(std::vector<char>& out, std::size_t offset) {
    return reinterpret_cast<T*>(out.data() + offset);
}

// Calls f(body) for the free bodies, then for each skeleton's segments in order.
template <typename F>
void EachBody(const sFrameOfMocapData& frame, int bodies, int skeletons, F f) {
    for (int i = 0; i < bodies; ++i)
        f(frame.rigidBodies[i]);
    for (int s = 0; s < skeletons; ++s) {
        const sSkeletonSample& skeleton = frame.skeletons[s];
        for (int i = 0, n = SegmentsOf(skeleton); i < n; ++i)
            f(skeleton.rigidBodies[i]);
    }
}

}  // namespace

void PackFrame(const sFrameOfMocapData& frame, std::vector<char>& out) {
    sPackedFrameHead head{};
    head.frameNumber = frame.frameNumber;
    head.timecode = frame.timecode;
    head.timecodeSubframe = frame.timecodeSubframe;
    head.rigidBodyCount = Within(frame.rigidBodyCount, kMaxRigidBodies);
    head.skeletonCount = Within(frame.skeletonCount, kMaxSkeletons);
    head.labeledMarkerCount = Within(frame.labeledMarkerCount, kMaxLabeledMarkers);
    for (int s = 0; s < head.skeletonCount; ++s)
        head.segmentCount += SegmentsOf(frame.skeletons[s]);
    EachBody(frame, head.rigidBodyCount, head.skeletonCount,
             [&](const sRigidBodySample& b) { head.markerCount += MarkersOf(b); });

    const std::size_t bodies =
        static_cast<std::size_t>(head.rigidBodyCount) + static_cast<std::size_t>(head.segmentCount);
    const std::size_t skeletonsAt = sizeof head;
    const std::size_t bodiesAt = skeletonsAt + sizeof(sPackedSkeleton) * head.skeletonCount;
    const std::size_t countsAt = bodiesAt + sizeof(sPackedBody) * bodies;
    const std::size_t markersAt = countsAt + sizeof(int) * bodies;
    const std::size_t labeledAt = markersAt + sizeof(MarkerData) * head.markerCount;
    const std::size_t total = labeledAt + sizeof(sPackedMarker) * head.labeledMarkerCount;
    out.resize(total);  // keeps the capacity of earlier frames: no allocation once warm

    std::memcpy(out.data(), &head, sizeof head);
    for (int s = 0; s < head.skeletonCount; ++s) {
        sPackedSkeleton* k = At<sPackedSkeleton>(out, skeletonsAt) + s;
        k->id = frame.skeletons[s].id;
        k->segmentCount = SegmentsOf(frame.skeletons[s]);
    }
    std::size_t i = 0;
    std::size_t marker = 0;
    EachBody(frame, head.rigidBodyCount, head.skeletonCount, [&](const sRigidBodySample& b) {
        sPackedBody* p = At<sPackedBody>(out, bodiesAt) + i;
        p->id = b.id;
        p->x = b.x;
        p->y = b.y;
        p->z = b.z;
        p->qx = b.qx;
        p->qy = b.qy;
        p->qz = b.qz;
        p->qw = b.qw;
        const int markers = MarkersOf(b);
        At<int>(out, countsAt)[i] = markers;
        if (markers > 0)
            std::memcpy(At<MarkerData>(out, markersAt) + marker, b.markerPositions,
                        sizeof(MarkerData) * markers);
        marker += static_cast<std::size_t>(markers);
        ++i;
    });
    for (int m = 0; m < head.labeledMarkerCount; ++m) {
        const sLabeledMarkerSample& from = frame.labeledMarkers[m];
        sPackedMarker* to = At<sPackedMarker>(out, labeledAt) + m;
        to->id = from.id;
        to->x = from.x;
        to->y = from.y;
        to->z = from.z;
    }
}

FrameQueue::FrameQueue(int capacity) : slots_(static_cast<std::size_t>(std::max(capacity, 1))) {
    counts_.capacity = static_cast<int>(slots_.size());
}

FrameQueue::~FrameQueue() {
    // A reader still waiting when its handle goes (the caller did not close the queue first)
    // returns Closed before the queue's memory goes.
    std::unique_lock<std::mutex> hold(lock_);
    closed_ = true;
    ready_.notify_all();
    readersLeft_.wait(hold, [this] { return readers_ == 0; });
}

void FrameQueue::Push(const sFrameOfMocapData& frame) {
    // Packed outside the lock, into a buffer of this listener thread's own; the swap hands the
    // buffer a slot held to the next frame of this thread.
    thread_local std::vector<char> packing;
    PackFrame(frame, packing);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_)
            return;
        ++counts_.received;
        if (queued_ == slots_.size()) {
            first_ = (first_ + 1) % slots_.size();
            --queued_;
            ++counts_.dropped;
        }
        slots_[(first_ + queued_) % slots_.size()].swap(packing);
        ++queued_;
    }
    ready_.notify_one();
}

FrameQueue::Taken FrameQueue::CopyOut(std::size_t slot, void* buffer, int bufferSize, int& bytes) {
    const std::vector<char>& packed = slots_[slot];
    bytes = static_cast<int>(packed.size());
    if (buffer == nullptr || bufferSize < bytes)
        return Taken::TooSmall;
    std::memcpy(buffer, packed.data(), packed.size());
    return Taken::Frame;
}

FrameQueue::Taken FrameQueue::TakeOldest(int timeoutMs, void* buffer, int bufferSize, int& bytes) {
    return Take(false, 0, timeoutMs, buffer, bufferSize, bytes);
}

FrameQueue::Taken FrameQueue::TakeOldestUnlessNudged(unsigned nudgesSeen, int timeoutMs,
                                                     void* buffer, int bufferSize, int& bytes) {
    return Take(true, nudgesSeen, timeoutMs, buffer, bufferSize, bytes);
}

FrameQueue::Taken FrameQueue::Take(bool nudgeable, unsigned nudgesSeen, int timeoutMs, void* buffer,
                                   int bufferSize, int& bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    ++readers_;
    struct Leave {
        FrameQueue& q;
        ~Leave() {
            if (--q.readers_ == 0)
                q.readersLeft_.notify_all();
        }
    } leave{*this};
    const auto arrived = [&] {
        return queued_ > 0 || closed_ || (nudgeable && nudges_ != nudgesSeen);
    };
    // A zero time-out only looks: waiting on a deadline already past would still sleep for the
    // system's timer slack (some 50 us) on every poll of an empty queue.
    if (timeoutMs == 0) {
        if (!arrived())
            return Taken::None;
    } else if (timeoutMs < 0) {
        ready_.wait(hold, arrived);
    } else if (!ready_.wait_for(hold, std::chrono::milliseconds(timeoutMs), arrived)) {
        return Taken::None;
    }
    if (queued_ == 0)
        return closed_ ? Taken::Closed : Taken::None;
    const Taken taken = CopyOut(first_, buffer, bufferSize, bytes);
    if (taken == Taken::Frame) {
        first_ = (first_ + 1) % slots_.size();
        if (--queued_ == 0)
            first_ = 0;  // see TakeLatest
    }
    return taken;
}

FrameQueue::Taken FrameQueue::TakeLatest(void* buffer, int bufferSize, int& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (queued_ == 0)
        return closed_ ? Taken::Closed : Taken::None;
    const std::size_t newest = (first_ + queued_ - 1) % slots_.size();
    const Taken taken = CopyOut(newest, buffer, bufferSize, bytes);
    if (taken == Taken::Frame) {
        counts_.skipped += static_cast<int64_t>(queued_ - 1);
        // An emptied queue starts again at its first slot: a reader that keeps up then has
        // the listener pack into the same two buffers, still in the cache, instead of going
        // round every slot (a queue of a thousand frames is megabytes of cold memory).
        first_ = 0;
        queued_ = 0;
    }
    return taken;
}

void FrameQueue::Close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    ready_.notify_all();
}

void FrameQueue::Nudge() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++nudges_;
    }
    ready_.notify_all();
}

unsigned FrameQueue::Nudges() const {
    std::lock_guard<std::mutex> hold(lock_);
    return nudges_;
}

FrameQueue::Counts FrameQueue::GetCounts() const {
    std::lock_guard<std::mutex> hold(lock_);
    Counts counts = counts_;
    counts.queued = static_cast<int>(queued_);
    return counts;
}

}  // namespace ostra::client
