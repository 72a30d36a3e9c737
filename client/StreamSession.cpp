#include "client/StreamSession.h"

#include <algorithm>

namespace ostra {
namespace client {

namespace {

size_t Slot(int64_t n) {
    const int64_t w = StreamSession::kWindow;
    return static_cast<size_t>(((n % w) + w) % w);
}

// A jump ahead of this many numbers is always taken as frames lost on the way.
constexpr int64_t kLossSlack = 16;
// Until the stream's pace is measured it is taken as this fast (seconds per number), and it is
// never taken as faster than the floor: a burst on the network must not make every jump
// look unexplained.
constexpr double kUnmeasuredInterval = 0.001;
constexpr double kFastestInterval = 0.0001;

}  // namespace

void StreamSession::Numbering::Start(int64_t n) {
    started = true;
    low = n;
    high = n;
    ahead = 0;
    seen.reset();
    seen[Slot(n)] = true;
}

bool StreamSession::Numbering::Takes(int64_t n, int64_t allowance) {
    if (!started)
        return false;
    if (n > high) {
        if (n - high > allowance)
            return false;
        const int64_t cleared = std::min(n - high, kWindow);
        for (int64_t k = 1; k <= cleared; ++k)
            seen[Slot(high + k)] = false;
        high = n;
        seen[Slot(n)] = true;
        ++ahead;
        return true;
    }
    if (n < low || n <= high - kWindow || seen[Slot(n)])
        return false;
    seen[Slot(n)] = true;  // a late frame fills its gap
    return true;
}

void StreamSession::Reset() {
    *this = StreamSession();
}

void StreamSession::Adopt(uint16_t sourcePort) {
    adopted_ = true;
    if (locked_ && sourcePort == port_)
        return;
    Take(sourcePort);
}

void StreamSession::Take(uint16_t sourcePort) {
    otherPort_ = port_;
    locked_ = true;
    port_ = sourcePort;
    otherRun_ = 0;
    otherHeard_ = false;
    current_ = Numbering();
    candidate_ = Numbering();
    second_ = Numbering();
    twoNumberings_ = false;
}

// How far ahead the next number may lie: what the time since the last frame holds at twice
// the pace so far, and a few more.
int64_t StreamSession::Allowance(Clock::time_point at) const {
    const double gap = std::chrono::duration<double>(at - last_).count();
    const double interval = interval_ > 0.0 ? interval_ : kUnmeasuredInterval;
    const double frames = 2.0 * std::max(gap, 0.0) / std::max(interval, kFastestInterval);
    return kLossSlack + static_cast<int64_t>(std::min(frames, 1e12));
}

StreamSession::Verdict StreamSession::Frame(uint16_t sourcePort, int32_t number, bool answered,
                                            Clock::time_point at) {
    news_ = News();
    if (!locked_) {
        if (!answered)
            return Verdict::Deliver;  // held by the engine: nothing is chosen from it
        locked_ = true;
        port_ = sourcePort;
    }
    if (sourcePort != port_ && sourcePort == dataPort_ && !adopted_) {
        // The server's own stream: the source heard first was another's.
        Take(sourcePort);
        otherHeard_ = true;
        news_.dataPort = true;
        news_.port = otherPort_;
    }
    if (sourcePort != port_) {
        ++otherSourceFrames_;
        if (otherPort_ != sourcePort) {
            otherPort_ = sourcePort;
            otherRun_ = 0;
        }
        otherHeard_ = true;
        // The server streams from its data port, and comes back on it.
        if (++otherRun_ < kSourceSwitchRun || (port_ == dataPort_ && !adopted_))
            return Verdict::OtherSource;
        // Ours fell silent while this one went on: the server came back on another port.
        port_ = sourcePort;
        otherRun_ = 0;
        otherHeard_ = false;
        ++restarts_;
        news_.restart = true;
        news_.from = current_.high;
        news_.to = number;
        current_.Start(number);
        candidate_ = Numbering();
        second_ = Numbering();
        twoNumberings_ = false;
        last_ = at;
        return Verdict::Suspect;
    }
    otherRun_ = 0;
    if (otherHeard_ && !secondStreamTold_) {
        // Both sources stream: a second server on this computer and group.
        secondStreamTold_ = true;
        news_.secondStream = true;
        news_.otherPort = true;
        news_.port = otherPort_;
    }
    otherHeard_ = false;
    return Number(number, at);
}

StreamSession::Verdict StreamSession::Number(int64_t n, Clock::time_point at) {
    if (!current_.started) {
        current_.Start(n);
        last_ = at;
        return Verdict::Deliver;
    }
    const int64_t allowance = Allowance(at);
    const int64_t high = current_.high;
    // A number that follows on from a pending break and would fill a gap far behind: after a
    // restart the numbers come again, and the old numbering's gaps (frames lost on the way)
    // are no home for the new one's.
    const bool followsBreak = candidate_.started && n > candidate_.high &&
                              n - candidate_.high <= allowance && n < high - kLossSlack;
    const bool ours = !followsBreak && current_.Takes(n, allowance);
    if (ours || (twoNumberings_ && second_.Takes(n, allowance))) {
        if (ours && n == high + 1) {
            const double gap = std::chrono::duration<double>(at - last_).count();
            interval_ = interval_ > 0.0 ? 0.9 * interval_ + 0.1 * gap : gap;
        }
        if (candidate_.started && current_.ahead >= kFollowsToDecide && candidate_.ahead == 0)
            candidate_ = Numbering();  // the odd frame was a stray: the numbering went on
        last_ = at;
        return Verdict::Deliver;
    }
    if (candidate_.started && candidate_.Takes(n, allowance)) {
        if (candidate_.ahead == 1) {
            // Numbers follow on from the odd frame: a new numbering, perhaps of another
            // version. The decoders must learn the version before anything goes on.
            news_.from = current_.high;
            news_.to = candidate_.low;
            last_ = at;
            return Verdict::Suspect;
        }
        if (candidate_.ahead >= kFollowsToDecide) {
            if (current_.ahead == 0) {
                // The old numbering stopped where the new one began: a restart.
                ++restarts_;
                news_.restart = true;
                news_.from = current_.high;
                news_.to = candidate_.low;
                current_ = candidate_;
                current_.ahead = 0;
            } else {
                // Both go on: two numberings interleaved, never restarts.
                twoNumberings_ = true;
                second_ = candidate_;
                if (!secondStreamTold_) {
                    secondStreamTold_ = true;
                    news_.secondStream = true;
                    news_.from = current_.high;
                    news_.to = second_.high;
                }
            }
            candidate_ = Numbering();
        }
        last_ = at;
        return Verdict::Deliver;
    }
    // It follows on from neither: a new numbering, or a stray. What follows decides.
    candidate_.Start(n);
    current_.ahead = 0;
    second_.ahead = 0;
    last_ = at;
    return Verdict::Stray;
}

}  // namespace client
}  // namespace ostra
