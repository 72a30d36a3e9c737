#include "client/StreamSession.h"

#include <algorithm>
#include <cstdlib>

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

void StreamSession::Numbering::Start(int64_t n, Clock::time_point at) {
    started = true;
    low = n;
    high = n;
    ahead = 0;
    last = at;
    seen.reset();
    seen[Slot(n)] = true;
}

bool StreamSession::Numbering::MovedOnBy(int64_t n, int64_t allowance) const {
    return started && n > high && n - high <= allowance;
}

bool StreamSession::Numbering::Seen(int64_t n) const {
    return started && n >= low && n <= high && n > high - kWindow && seen[Slot(n)];
}

bool StreamSession::Numbering::Fits(int64_t n, int64_t allowance) const {
    if (!started)
        return false;
    if (n > high)
        return n - high <= allowance;
    return n >= low && n > high - kWindow && !seen[Slot(n)];  // a late frame fills its gap
}

bool StreamSession::Numbering::Takes(int64_t n, int64_t allowance, Clock::time_point at) {
    if (!Fits(n, allowance))
        return false;
    if (n > high) {
        const int64_t cleared = std::min(n - high, kWindow);
        for (int64_t k = 1; k <= cleared; ++k)
            seen[Slot(high + k)] = false;
        high = n;
        ++ahead;
    }
    seen[Slot(n)] = true;
    last = at;
    return true;
}

void StreamSession::Begin(Numbering& numbering, int64_t n, Clock::time_point at) {
    numbering.Start(n, at);
    numbering.id = ++ids_ == 0 ? ++ids_ : ids_;
}

StreamSession::Verdict StreamSession::Delivered(const Numbering& of, const Numbering& other,
                                                Clock::time_point at) {
    belongs_.id = of.id;
    belongs_.otherId = other.started ? other.id : 0;
    belongs_.otherSilence =
        twoNumberings_ && other.started
            ? std::max(0.0, std::chrono::duration<double>(at - other.last).count())
            : 0.0;
    return Verdict::Deliver;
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
    replaced_ = Numbering();
    twoNumberings_ = false;
}

// How far ahead a numbering's next number may lie: what the time since its last frame holds
// at twice the pace so far, and a few more. Each numbering has its own: one of two servers
// may pause while the other streams on.
int64_t StreamSession::Allowance(const Numbering& numbering, Clock::time_point at) const {
    const double gap = std::chrono::duration<double>(at - numbering.last).count();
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
        Begin(current_, number, at);
        candidate_ = Numbering();
        second_ = Numbering();
        replaced_ = Numbering();  // another port's: two servers on one port cannot be it
        twoNumberings_ = false;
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
    belongs_ = Belongs();
    if (!current_.started) {
        Begin(current_, n, at);
        return Delivered(current_, second_, at);
    }
    const int64_t high = current_.high;
    const Clock::time_point before = current_.last;
    // A number that follows on from a pending break and would fill a gap far behind: after a
    // restart the numbers come again, and the old numbering's gaps (frames lost on the way)
    // are no home for the new one's.
    const bool followsBreak = candidate_.started && n < high - kLossSlack &&
                              candidate_.MovedOnBy(n, Allowance(candidate_, at));
    const int64_t currentAllowance = Allowance(current_, at);
    const int64_t secondAllowance = twoNumberings_ ? Allowance(second_, at) : 0;
    const bool currentFits = !followsBreak && current_.Fits(n, currentAllowance);
    const bool secondFits = twoNumberings_ && second_.Fits(n, secondAllowance);
    // Where both could take it (one has been silent a while, so its allowance grew), it is
    // the frame of the one whose numbers lie nearest.
    const bool ours = currentFits &&
                      !(secondFits && std::llabs(n - second_.high) < std::llabs(n - current_.high));
    if (ours ? current_.Takes(n, currentAllowance, at)
             : secondFits && second_.Takes(n, secondAllowance, at)) {
        if (ours && n == high + 1) {
            const double gap = std::chrono::duration<double>(at - before).count();
            interval_ = interval_ > 0.0 ? 0.9 * interval_ + 0.1 * gap : gap;
        }
        if (candidate_.started && current_.ahead >= kFollowsToDecide && candidate_.ahead == 0)
            candidate_ = Numbering();  // the odd frame was a stray: the numbering went on
        return ours ? Delivered(current_, second_, at) : Delivered(second_, current_, at);
    }
    const bool had = current_.Seen(n) || (twoNumberings_ && second_.Seen(n));
    if (candidate_.started && candidate_.Takes(n, Allowance(candidate_, at), at)) {
        candidate_.copies = candidate_.copies && had;
        if (candidate_.copies && (current_.ahead > 0 || second_.ahead > 0)) {
            // Numbers the stream had, while it goes on: duplicated datagrams (or a second
            // server sending the same numbers, which nothing tells apart). Of each number the
            // first frame is the one delivered.
            if (candidate_.ahead >= kFollowsToDecide)
                candidate_ = Numbering();
            return Verdict::Stray;
        }
        if (candidate_.ahead == 1) {
            // Numbers follow on from the odd frame: a new numbering, perhaps of another
            // version. The decoders must learn the version before anything goes on.
            news_.from = current_.high;
            news_.to = candidate_.low;
            return Verdict::Suspect;
        }
        if (candidate_.ahead >= kFollowsToDecide) {
            Numbering* became = &current_;
            if (current_.ahead == 0) {
                // The old numbering stopped where the new one began: a restart, unless it
                // goes on later (see Withdraw).
                replaced_ = current_;
                replaced_.ahead = 0;
                Restarted(current_);
            } else if (twoNumberings_ && second_.ahead == 0) {
                // Of two interleaved, the second stopped where the new one began: that server
                // restarted, the other streams on.
                Restarted(second_);
                became = &second_;
            } else {
                // Both go on: two numberings interleaved, never restarts.
                twoNumberings_ = true;
                second_ = candidate_;
                replaced_ = Numbering();
                became = &second_;
                if (!secondStreamTold_) {
                    secondStreamTold_ = true;
                    news_.secondStream = true;
                    news_.from = current_.high;
                    news_.to = second_.high;
                }
            }
            candidate_ = Numbering();
            return became == &current_ ? Delivered(current_, second_, at)
                                       : Delivered(second_, current_, at);
        }
        return Verdict::Deliver;  // what it was is not known yet: of no numbering
    }
    // The numbering the last restart replaced goes on from where it stopped. A number the
    // new one has had is its duplicate, whatever else it might be.
    const int64_t replacedAllowance = replaced_.started ? Allowance(replaced_, at) : 0;
    if (!twoNumberings_ && !had && replaced_.MovedOnBy(n, replacedAllowance)) {
        replaced_.Takes(n, replacedAllowance, at);
        if (replaced_.ahead >= kFollowsToDecide)
            return Withdraw(n, at);
        return Verdict::Stray;
    }
    // It follows on from neither: a new numbering, or a stray. What follows decides.
    Begin(candidate_, n, at);
    candidate_.copies = had;
    current_.ahead = 0;
    second_.ahead = 0;
    return Verdict::Stray;
}

// `stopped` stopped where the candidate began: the candidate takes its place.
void StreamSession::Restarted(Numbering& stopped) {
    ++restarts_;
    news_.restart = true;
    news_.from = stopped.high;
    news_.to = candidate_.low;
    stopped = candidate_;
    stopped.ahead = 0;
}

// The replaced numbering went on: it was no restart but a second server's numbering (or
// ours, the other's having been taken for it), paused for a few frames before the two were
// seen going on together. From now on both are delivered, as interleaved numberings are.
StreamSession::Verdict StreamSession::Withdraw(int64_t n, Clock::time_point at) {
    --restarts_;
    news_.withdrawn = true;
    news_.from = current_.high;
    news_.to = n;
    twoNumberings_ = true;
    second_ = replaced_;
    second_.ahead = 0;
    replaced_ = Numbering();
    candidate_ = Numbering();
    if (!secondStreamTold_) {
        secondStreamTold_ = true;
        news_.secondStream = true;
    }
    return Delivered(second_, current_, at);
}

}  // namespace client
}  // namespace ostra
