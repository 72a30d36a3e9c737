// PoseTable: the module's single table of the current pose, up to 1000 pose records.
//
// Live layout (LoadPoseFromFrame, retarget/PoseLayout.h): the frame's skeletons first, skeleton
// i in the block of entries from i * stride (stride 21 for Halden, 26 for Ostra; a block's
// entries beyond its skeleton's segments keep what they held), then the frame's rigid bodies.
// Recorded frames (LoadPoseFromRecords) are stored in the same layout and copied as given.
//
// Threads: the client's data thread fills the table for every frame while the user-interface
// thread reads it. Every fill and every read is one copy under a short lock, so a reader sees
// whole entries and the data thread never waits on host work (readers copy out before they
// call the host). The key pass does not go through the table: it hands each stored frame to
// the figures itself (PoseRecords), so live frames cannot come between.
#pragma once

#include <mutex>

#include "client/PalluxRecords.h"
#include "retarget/PoseLayout.h"

// The table is constant-initialised, ready before any code of the module runs, wherever the
// standard mutex allows it; MinGW's mutex is set up at load, and so is the table there.
#if defined(__MINGW32__)
#define OSTRA_POSE_TABLE_CONSTEXPR
#else
#define OSTRA_POSE_TABLE_CONSTEXPR constexpr
#endif

class CPoseTable {
public:
    OSTRA_POSE_TABLE_CONSTEXPR CPoseTable() noexcept {}
    CPoseTable(const CPoseTable&) = delete;
    CPoseTable& operator=(const CPoseTable&) = delete;

    // Fills the live layout from a decoded frame and returns the new count. Counts outside the
    // record's capacities and missing segment arrays copy nothing for that part.
    int LoadFromFrame(int isHalden, const sFrameOfMocapData& frame);
    // Copies min(n, 1000) records (none for a negative n) to entries 0 onward; count = that
    // number.
    void LoadFromRecords(int n, const sRigidBodySample* records);

    int Count() const;
    // Copies entries first to first + n - 1 to out when all of them lie below the current
    // count; otherwise copies nothing and answers false.
    bool CopyEntries(int first, int n, sRigidBodySample* out) const;

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    sRigidBodySample entries_[ostra::retarget::kPoseTableCapacity] = {};
};

// The one table, all zero when the module loads.
extern CPoseTable PoseTable;

// Called by the data callback for every frame; a null frame changes nothing.
int LoadPoseFromFrame(int isHalden, const sFrameOfMocapData* frame);
// Fills the table with a recorded frame, stored in the live layout already; isHalden is not
// used.
void LoadPoseFromRecords(int isHalden, int n, const sRigidBodySample* records);
