// The segments of a streamed skeleton, in the order the server sends them.
//
// Halden: 21 segments, one per joint of the walker, numbered 1 to 21 (in the low 16 bits of
// the segment's id) in joint order. Ostra: a fixed order of 24 segments, or 26 with toes,
// holding end sites too (head, hand and foot or toe ends): the tip of a segment, turned as it.
#pragma once

#include <vector>

#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {

struct SegmentTemplate {
    const char* name;
    int joint;     // the walker's joint (WalkMotion.h) it follows
    bool endSite;  // the tip of `joint`'s segment rather than its start
    int parent;    // index of the parent segment in the layout; -1 for the root
};

const std::vector<SegmentTemplate>& SegmentLayout(App app, bool toes);

}  // namespace ostra::sim
