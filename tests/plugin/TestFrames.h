// Decoded frames made by the tests: skeletons of any number of segments and free rigid bodies,
// each record marked so that a copy can be traced back to where it came from.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "client/PalluxRecords.h"

namespace ostra::plugin {

// A record whose fields all derive from one number.
inline sRigidBodySample MarkedRecord(int id, float mark) {
    sRigidBodySample r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    r.x = mark;
    r.y = mark + 0.25f;
    r.z = mark + 0.5f;
    r.qx = 0.0f;
    r.qy = 0.0f;
    r.qz = 0.0f;
    r.qw = 1.0f;
    return r;
}

class TestFrame {
public:
    explicit TestFrame(int frameNumber = 0) : frame_(new sFrameOfMocapData()) {
        std::memset(frame_.get(), 0, sizeof(sFrameOfMocapData));
        frame_->frameNumber = frameNumber;
        segments_.reserve(kMaxSkeletons);
    }

    // A skeleton of `count` segments; segment k has id k + 1 (a Halden segment number) and
    // mark base + k.
    TestFrame& Skeleton(int count, float base) {
        segments_.emplace_back();
        for (int k = 0; k < count; ++k) {
            segments_.back().push_back(MarkedRecord(k + 1, base + static_cast<float>(k)));
        }
        sSkeletonSample& s = frame_->skeletons[frame_->skeletonCount++];
        s.id = frame_->skeletonCount;
        s.rigidBodyCount = count;
        s.rigidBodies = segments_.back().empty() ? nullptr : segments_.back().data();
        return *this;
    }

    TestFrame& RigidBody(int id, float mark) {
        frame_->rigidBodies[frame_->rigidBodyCount++] = MarkedRecord(id, mark);
        return *this;
    }

    sFrameOfMocapData& operator*() { return *frame_; }
    sFrameOfMocapData* operator->() { return frame_.get(); }
    sFrameOfMocapData* get() { return frame_.get(); }

private:
    std::unique_ptr<sFrameOfMocapData> frame_;
    std::vector<std::vector<sRigidBodySample>> segments_;
};

}  // namespace ostra::plugin
