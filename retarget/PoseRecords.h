// PoseRecords: the pose records a figure is applied from, wherever they are kept: a block
// copied out of PoseTable for the live preview, or one stored frame handed over by the key
// pass. Entries are numbered as in the pose table, so a figure's RootIndex or PoseIndex
// addresses the same record in either.
#pragma once

#include "client/PalluxRecords.h"

namespace ostra::retarget {

struct PoseRecords {
    const sRigidBodySample* records = nullptr;  // entry `first` is records[0]; not owned
    int first = 0;
    int count = 0;

    // The n records from entry `index` on, or null unless all of them are here.
    const sRigidBodySample* Block(int index, int n) const {
        if (!records || n < 0 || index < first || index - first > count - n) {
            return nullptr;
        }
        return records + (index - first);
    }
};

}  // namespace ostra::retarget
