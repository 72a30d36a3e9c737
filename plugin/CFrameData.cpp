#include "plugin/CFrameData.h"

#include <algorithm>
#include <cstring>
#include <new>

int CFrameData::RecordCapacity = 0;

CFrameData::~CFrameData() {
    delete[] Records;
}

int CFrameData::Allocate(int n) {
    delete[] Records;
    Records = nullptr;
    RecordCount = 0;
    if (n < 0) {
        return 0;
    }
    // Value-initialised: every marker pointer of a record starts empty.
    Records = new (std::nothrow) sRigidBodySample[static_cast<size_t>(n)]();
    if (!Records) {
        return 0;
    }
    RecordCapacity = n;
    return 1;
}

void CFrameData::Fill(int serverType, const sFrameOfMocapData& frame) {
    FrameNumber = frame.frameNumber;
    if (!Records) {
        return;
    }
    const int capacity = RecordCapacity;
    const int block = RecordsPerSkeleton(serverType);
    int n = 0;

    // The counts come from the decoder, which keeps them within the record's capacities; they
    // are bounded here again so that no frame can make this copy run past either array.
    const int skeletons = std::clamp(frame.skeletonCount, 0, kMaxSkeletons);
    for (int i = 0; i < skeletons; ++i) {
        const sSkeletonSample& skeleton = frame.skeletons[i];
        int k = std::clamp(skeleton.rigidBodyCount, 0, block);
        if (!skeleton.rigidBodies) {
            k = 0;
        }
        if (n + k > capacity) {
            break;
        }
        if (k > 0) {
            std::memcpy(Records + n, skeleton.rigidBodies, sizeof(sRigidBodySample) * k);
        }
        n += k;
    }

    const int bodies = std::clamp(frame.rigidBodyCount, 0, kMaxRigidBodies);
    if (bodies > 0) {
        const int k = std::min(bodies, capacity - n);
        if (k > 0) {
            std::memcpy(Records + n, frame.rigidBodies, sizeof(sRigidBodySample) * k);
            n += k;
        }
    }
    RecordCount = n;
}
