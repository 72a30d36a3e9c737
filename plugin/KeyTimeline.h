// KeyTimeline: where the key pass puts each stored frame in host time.
//
// Keys follow the streamed frame numbers, one number being 48 ticks from the first stored
// frame, which lands at 0. The pass has the whole take, so a frame numbered below the highest
// so far is judged by the frames that follow: one that fills a gap among the numbers not seen
// yet was only reordered on its way and is keyed at its own number's time; one whose number
// was seen already (or lies below the numbering's first) starts a new numbering when the next
// stored frame follows on from it rather than from the old numbering: the server started
// counting again, whatever the size of the drop. The take then goes on where it left off, the
// restarted frame one key step (the key interval times 48 ticks, 48 for an interval of 0) after
// the latest key, and the frames after it follow by their numbers from there. Any other frame
// keeps its own number's time; the last frame of a take, with nothing after it, starts a new
// numbering only for a drop of more than kRestartDrop. A frame whose number would place it
// outside host time is placed as after a restart.
#pragma once

#include <cstdint>
#include <vector>

#include "host/HostTime.h"

namespace ostra::plugin {

class KeyTimeline {
public:
    // The largest drop of frame numbers taken as reordering when no frame follows to tell.
    static constexpr int kRestartDrop = 100;
    // How far back numbers are remembered to tell a gap from a number seen already.
    static constexpr int kWindow = 4096;

    explicit KeyTimeline(int keyInterval);

    // The time of the next stored frame, by its number. False when the take has reached the
    // end of host time (the time and the range's end one tick past it must both exist).
    bool Next(int frameNumber, TimeTicks* t) { return Next(frameNumber, nullptr, t); }
    // The same with the number of the stored frame after it (null for the last one).
    bool Next(int frameNumber, const int* following, TimeTicks* t);

    // The earliest and the latest time given so far (both 0 before the first).
    TimeTicks Earliest() const { return earliest_; }
    TimeTicks Latest() const { return latest_; }

private:
    bool Anchor(int frameNumber);
    bool Restarts(int frameNumber, const int* following) const;
    void StartRun(int frameNumber);
    void Mark(int frameNumber);

    std::int64_t step_;
    bool started_ = false;
    int previous_ = 0;  // number of the frame placed last
    // The numbering since the last restart: its lowest and highest number, and which of the
    // kWindow numbers up to the highest were seen.
    std::int64_t low_ = 0;
    std::int64_t high_ = 0;
    std::vector<bool> seen_;
    int anchorNumber_ = 0;
    std::int64_t anchorTime_ = 0;
    TimeTicks earliest_ = 0;
    TimeTicks latest_ = 0;
};

}  // namespace ostra::plugin
