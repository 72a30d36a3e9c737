/*
 * Holds one frame's records in memory sized ahead by Allocate, so that Fill only copies into it
 * and never allocates.
 */
#include "plugin/CFrameData.h"

#include <cstddef>
#include <new>

using namespace ostra::retarget;

int CFrameData::RecordCapacity = 0;

CFrameData::~CFrameData() = default;

int CFrameData::Allocate(int n) {
    Records.reset();
    RecordCount = 0;
    if (n < 0) {
        return 0;
    }
    // Value-initialised: every marker pointer of a record starts empty.
    Records.reset(new (std::nothrow) sRigidBodySample[static_cast<std::size_t>(n)]());
    if (!Records) {
        return 0;
    }
    // Shared by all elements, so each needs the same n: Fill bounds its writes by this value, not
    // by its own array's size.
    RecordCapacity = n;
    return 1;
}

void CFrameData::Fill(int serverType, const sFrameOfMocapData& frame) {
    FrameNumber = frame.frameNumber;
    // Without room only the frame number is kept; RecordCount is still 0.
    if (!Records) {
        return;
    }
    RecordCount = PlaceFrameRecords(serverType, frame, Records.get(), RecordCapacity);
}
