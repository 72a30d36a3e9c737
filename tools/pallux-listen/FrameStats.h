// What pallux-listen counts of the stream for its summary.
#pragma once

#include <cstdint>

namespace palluxlisten {

class FrameStats {
public:
    // One frame with this number arrived at `seconds` (any steady clock).
    void Add(int32_t frameNumber, double seconds);

    int64_t Received() const { return received_; }
    // Frame numbers skipped between one frame and the next.
    int64_t Missing() const { return missing_; }
    // Frames whose number was not above the one before (repeated, late or restarted).
    int64_t OutOfOrder() const { return outOfOrder_; }
    // Frames a second between the first frame and the last; 0 for fewer than two.
    double Rate() const;
    double Seconds() const { return received_ > 0 ? last_ - first_ : 0.0; }

private:
    int64_t received_ = 0;
    int64_t missing_ = 0;
    int64_t outOfOrder_ = 0;
    int32_t previous_ = 0;
    double first_ = 0.0;
    double last_ = 0.0;
};

}  // namespace palluxlisten
