// CFrameData: one stored frame of a recording, the segment and rigid-body records of one
// streamed frame packed one after the other.
#pragma once

#include "client/PalluxRecords.h"

class CFrameData {
public:
    CFrameData() = default;
    // Frees Records; what the records point to belongs to the client and is never followed.
    virtual ~CFrameData();
    CFrameData(const CFrameData&) = delete;
    CFrameData& operator=(const CFrameData&) = delete;

    // Makes room for n records, each with its pointers empty, and sets RecordCapacity to n.
    // 1 on success; 0 when the memory cannot be had (Records is then null).
    int Allocate(int n);

    // Copies the frame's records: each skeleton's first 21 (Halden) or 26 (Ostra) segments,
    // packed without padding, then its free rigid bodies, cut at RecordCapacity. From the first
    // skeleton that does not fit whole no further skeleton is taken. Runs on the data thread.
    void Fill(int serverType, const sFrameOfMocapData& frame);

    // Records that each element of a recording can hold: one value for the whole buffer.
    static int RecordCapacity;

    int FrameNumber = 0;
    int RecordCount = 0;
    sRigidBodySample* Records = nullptr;
};

// Records that one skeleton takes in a stored frame (and in a pose-table block).
inline int RecordsPerSkeleton(int serverType) {
    return serverType != 0 ? 21 : 26;
}
