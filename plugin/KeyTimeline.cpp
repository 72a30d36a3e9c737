#include "plugin/KeyTimeline.h"

#include <algorithm>

namespace ostra::plugin {

namespace {

constexpr std::int64_t kTicksPerFrameNumber = 48;
// A key's time, with the range's end one tick past it.
constexpr std::int64_t kEarliestTime = INT32_MIN;
constexpr std::int64_t kLatestTime = INT32_MAX - 1;

}  // namespace

KeyTimeline::KeyTimeline(int keyInterval)
    : step_(kTicksPerFrameNumber * std::max<std::int64_t>(keyInterval, 1)) {}

bool KeyTimeline::Anchor(int frameNumber) {
    const std::int64_t time = started_ ? std::int64_t{latest_} + step_ : 0;
    if (time > kLatestTime) {
        return false;
    }
    anchorNumber_ = frameNumber;
    anchorTime_ = time;
    return true;
}

bool KeyTimeline::Next(int frameNumber, TimeTicks* t) {
    if (!started_) {
        Anchor(frameNumber);
    } else if (std::int64_t{previous_} - frameNumber > kRestartDrop) {
        if (!Anchor(frameNumber)) {
            return false;
        }
    }
    std::int64_t time =
        anchorTime_ + (std::int64_t{frameNumber} - anchorNumber_) * kTicksPerFrameNumber;
    if (time < kEarliestTime || time > kLatestTime) {
        // A jump of the numbering that host time cannot hold: the take goes on as after a
        // restart.
        if (!Anchor(frameNumber)) {
            return false;
        }
        time = anchorTime_;
    }
    *t = static_cast<TimeTicks>(time);
    earliest_ = started_ ? std::min(earliest_, *t) : *t;
    latest_ = started_ ? std::max(latest_, *t) : *t;
    previous_ = frameNumber;
    started_ = true;
    return true;
}

}  // namespace ostra::plugin
