// CFrameData: one stored frame of a recording, the segment and rigid-body records of one
// streamed frame laid out as the live pose table holds them (retarget/PoseLayout.h), so that a
// figure's index addresses the same record in the preview and in the key pass.
#pragma once

#include <memory>

#include "client/PalluxRecords.h"
#include "retarget/PoseLayout.h"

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

    // Copies the frame's records in the live layout: skeleton i's first 21 (Halden) or 26
    // (Ostra) segments in the block from i * 21 or i * 26, then its free rigid bodies right
    // after the last block; what lies past RecordCapacity is left out. Entries of a block beyond
    // its skeleton's segments stay as Allocate left them (empty). Runs on the data thread.
    void Fill(int serverType, const sFrameOfMocapData& frame);

    // Records that each element of a recording can hold: one value for the whole buffer.
    static int RecordCapacity;

    int FrameNumber = 0;
    int RecordCount = 0;
    std::unique_ptr<sRigidBodySample[]> Records;
};
