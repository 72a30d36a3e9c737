// The segments of a streamed skeleton, in the order the server sends them.
//
// Halden: 21 segments, one per Biped bone; segment number k (1 to 21, in the low 16 bits of
// the segment's id) stands for bone type k - 1. Ostra: a fixed order of 24 segments, or 26 with
// toes, which adds end sites (head, hand and foot or toe ends) that no bone follows.
#pragma once

#include <vector>

#include "tools/pallux-sim/SimOptions.h"

namespace palluxsim {

struct SegmentTemplate {
    const char* name;
    int bone;      // the bone type it follows
    bool endSite;  // the tip of `bone` rather than the bone itself
    int parent;    // index of the parent segment in the layout; -1 for the root
};

const std::vector<SegmentTemplate>& SegmentLayout(App app, bool toes);

}  // namespace palluxsim
