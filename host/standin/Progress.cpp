/*
 * Keeps the state of one progress display and lets a script cancel it, at once or from a chosen
 * percentage. A threshold set before Start carries into that display and lasts until End clears
 * it.
 */
#include "host/standin/Progress.h"

namespace ostra::standin {

int Progress::Start(const char* title, int showPercent, ProgressFunction fn, void* arg) {
    active_ = true;
    // Set before fn runs, so fn already finds a display armed with 0 cancelled.
    cancelled_ = cancelAt_ == 0;
    title_ = title ? title : "";
    showPercent_ = showPercent != 0;
    percent_ = 0;
    updates_.clear();
    ++starts_;
    if (fn) {
        fn(arg);
    }
    return 1;
}

void Progress::Update(int percent, int showPercent, const char* title) {
    if (!active_) {
        return;
    }
    percent_ = percent;
    showPercent_ = showPercent != 0;
    if (title) {
        title_ = title;
    }
    updates_.push_back(percent);
    if (cancelAt_ >= 0 && percent >= cancelAt_) {
        cancelled_ = true;
    }
}

void Progress::End() {
    // An End with no display up isn't counted, yet it still disarms the threshold.
    if (active_) {
        ++ends_;
    }
    active_ = false;
    cancelled_ = false;
    cancelAt_ = -1;
}

void Progress::Cancel() {
    if (active_) {
        cancelled_ = true;
    } else {
        cancelAt_ = 0;
    }
}

void Progress::CancelAtPercent(int percent) {
    cancelAt_ = percent < 0 ? 0 : percent;
    if (active_ && cancelAt_ == 0) {
        cancelled_ = true;
    }
}

}  // namespace ostra::standin
