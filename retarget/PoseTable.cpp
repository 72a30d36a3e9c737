/*
 * Fills and reads the one pose table under its mutex. Each fill sets the entries and count_ within
 * one lock, so the range check and copy in CopyEntries see a single fill. Entries at or beyond
 * count_ are not cleared here, only put out of a reader's reach.
 */
#include "retarget/PoseTable.h"

#include <algorithm>
#include <cstring>

using namespace ostra::retarget;

CPoseTable PoseTable;

namespace {

void CopyRecords(sRigidBodySample* to, const sRigidBodySample* from, int n) {
    if (n > 0 && from) {
        std::memcpy(to, from, static_cast<size_t>(n) * sizeof(sRigidBodySample));
    }
}

}  // namespace

int CPoseTable::LoadFromFrame(int isHalden, const sFrameOfMocapData& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = PlaceFrameRecords(isHalden, frame, entries_, kPoseTableCapacity);
    return count_;
}

void CPoseTable::LoadFromRecords(int n, const sRigidBodySample* records) {
    // Null records count as zero, so the call empties the table instead of keeping the old pose.
    const int copied = records ? std::min(std::max(n, 0), kPoseTableCapacity) : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    CopyRecords(entries_, records, copied);
    count_ = copied;
}

int CPoseTable::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

bool CPoseTable::CopyEntries(int first, int n, sRigidBodySample* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Subtracting n avoids the overflow that first + n could have. With count_ 42 and n 21, first
    // 21 passes and 22 fails.
    if (first < 0 || n < 0 || first > count_ - n || !out) {
        return false;
    }
    CopyRecords(out, entries_ + first, n);
    return true;
}

int LoadPoseFromFrame(int isHalden, const sFrameOfMocapData* frame) {
    return frame ? PoseTable.LoadFromFrame(isHalden, *frame) : PoseTable.Count();
}

void LoadPoseFromRecords(int /*isHalden*/, int n, const sRigidBodySample* records) {
    PoseTable.LoadFromRecords(n, records);
}
