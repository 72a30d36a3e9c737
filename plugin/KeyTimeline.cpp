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

namespace {

std::size_t Slot(std::int64_t n) {
    return static_cast<std::size_t>(((n % KeyTimeline::kWindow) + KeyTimeline::kWindow) %
                                    KeyTimeline::kWindow);
}

}  // namespace

void KeyTimeline::StartRun(int frameNumber) {
    seen_.assign(kWindow, false);
    low_ = high_ = frameNumber;
    seen_[Slot(frameNumber)] = true;
}

void KeyTimeline::Mark(int frameNumber) {
    const std::int64_t n = frameNumber;
    if (n > high_) {
        const std::int64_t cleared = std::min<std::int64_t>(n - high_, kWindow);
        for (std::int64_t k = 1; k <= cleared; ++k)
            seen_[Slot(high_ + k)] = false;
        high_ = n;
    }
    low_ = std::min(low_, n);
    seen_[Slot(n)] = true;
}

// A frame below the numbering's highest: a new numbering, or reordering and strays.
bool KeyTimeline::Restarts(int frameNumber, const int* following) const {
    const std::int64_t n = frameNumber;
    if (n > high_)
        return false;
    if (n >= low_ && n > high_ - kWindow && !seen_[Slot(n)])
        return false;  // fills a gap: reordered
    if (following == nullptr)
        return std::int64_t{previous_} - n > kRestartDrop;
    // The next frame follows on from this one, not from the old numbering.
    return *following > n && *following <= high_;
}

bool KeyTimeline::Next(int frameNumber, const int* following, TimeTicks* t) {
    if (!started_) {
        Anchor(frameNumber);
        StartRun(frameNumber);
    } else if (Restarts(frameNumber, following)) {
        if (!Anchor(frameNumber)) {
            return false;
        }
        StartRun(frameNumber);
    } else {
        Mark(frameNumber);
    }
    std::int64_t time =
        anchorTime_ + (std::int64_t{frameNumber} - anchorNumber_) * kTicksPerFrameNumber;
    if (time < kEarliestTime || time > kLatestTime) {
        // A jump of the numbering that host time cannot hold: the take goes on as after a
        // restart.
        if (!Anchor(frameNumber)) {
            return false;
        }
        StartRun(frameNumber);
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
