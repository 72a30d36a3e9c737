// KeyTimeline: where the key pass puts each stored frame in host time.
//
// Keys follow the streamed frame numbers, one number being 48 ticks from the first stored
// frame, which lands at 0. A frame numbered below the one stored before it by no more than
// kRestartDrop was only reordered on its way and is keyed at its own number's time. A larger
// drop means the server started counting again: the take goes on where it left off, the
// restarted frame one key step (the key interval times 48 ticks, 48 for an interval of 0) after
// the latest key, and the frames after it follow by their numbers from there. A frame whose
// number would place it outside host time is placed as after a restart.
#pragma once

#include <cstdint>

#include "host/HostTime.h"

namespace ostra::plugin {

class KeyTimeline {
public:
    // The largest drop of frame numbers from one stored frame to the next that is reordering.
    static constexpr int kRestartDrop = 100;

    explicit KeyTimeline(int keyInterval);

    // The time of the next stored frame, by its number. False when the take has reached the
    // end of host time (the time and the range's end one tick past it must both exist).
    bool Next(int frameNumber, TimeTicks* t);

    // The earliest and the latest time given so far (both 0 before the first).
    TimeTicks Earliest() const { return earliest_; }
    TimeTicks Latest() const { return latest_; }

private:
    bool Anchor(int frameNumber);

    std::int64_t step_;
    bool started_ = false;
    int previous_ = 0;  // number of the frame placed last
    int anchorNumber_ = 0;
    std::int64_t anchorTime_ = 0;
    TimeTicks earliest_ = 0;
    TimeTicks latest_ = 0;
};

}  // namespace ostra::plugin
