#include "tools/pallux-listen/FrameStats.h"

namespace palluxlisten {

void FrameStats::Add(int32_t frameNumber, double seconds) {
    if (received_ == 0) {
        first_ = seconds;
    } else if (frameNumber > previous_) {
        missing_ += static_cast<int64_t>(frameNumber) - previous_ - 1;
    } else {
        ++outOfOrder_;
    }
    previous_ = frameNumber;
    last_ = seconds;
    ++received_;
}

double FrameStats::Rate() const {
    const double span = last_ - first_;
    return received_ >= 2 && span > 0.0 ? static_cast<double>(received_ - 1) / span : 0.0;
}

}  // namespace palluxlisten
