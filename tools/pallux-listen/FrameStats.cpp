#include "tools/pallux-listen/FrameStats.h"

#include <algorithm>
#include <utility>

namespace ostra::listen {

namespace {

size_t Slot(int64_t n) {
    const int64_t w = FrameStats::kWindow;
    return static_cast<size_t>(((n % w) + w) % w);
}

}  // namespace

FrameStats::FrameStats() = default;

bool FrameStats::Run::Near(int64_t n) const {
    return n - highest >= -kReorderLimit && n - highest <= kReorderLimit;
}

void FrameStats::StartRun(Run& run, int64_t n) {
    run.lowest = n;
    run.highest = n;
    run.holes = 0;
    run.pending = 1;
    run.ahead = 0;
    run.seen.assign(static_cast<size_t>(kWindow), false);
    run.seen[Slot(n)] = true;
}

FrameStats::Placed FrameStats::Place(Run& run, int64_t n) {
    int64_t newHoles = 0;
    Placed placed = Placed::Late;
    if (n > run.highest) {
        // Numbers passed over are missing until they turn up.
        newHoles = n - run.highest - 1;
        const int64_t cleared = std::min(n - run.highest, kWindow);
        for (int64_t k = 1; k <= cleared; ++k)
            run.seen[Slot(run.highest + k)] = false;
        run.highest = n;
        run.seen[Slot(n)] = true;
        ++run.ahead;
        placed = Placed::Ahead;
    } else if (n <= run.highest - kWindow) {
        // Too old to tell: it was counted missing when the window passed it.
    } else if (n < run.lowest) {
        // Before the run's first frame: the run now starts here, and what lies between is
        // missing until it turns up.
        newHoles = run.lowest - n - 1;
        run.lowest = n;
        run.seen[Slot(n)] = true;
    } else if (run.seen[Slot(n)]) {
        placed = Placed::Duplicate;
    } else {
        run.seen[Slot(n)] = true;
        newHoles = -1;
    }
    run.holes += newHoles;
    missing_ += newHoles;
    return placed;
}

void FrameStats::Count(Placed placed) {
    if (placed == Placed::Duplicate)
        ++duplicates_;
    else if (placed == Placed::Late)
        ++outOfOrder_;
}

// The far frames were strays: out of order, and what they passed over was never missing.
void FrameStats::DropCandidate() {
    outOfOrder_ += candidate_.pending;
    missing_ -= candidate_.holes;
    hasCandidate_ = false;
}

// A step from the highest number so far that the stream itself explains: reordering, or a
// gap no longer than the time since the last frame could hold at (four times) the rate so far.
bool FrameStats::FollowsOn(int64_t step, double gap) const {
    if (step >= -kReorderLimit && step <= kReorderLimit)
        return true;
    const double rate = received_ >= 3 ? Rate() : 1000.0;
    return step > 0 && static_cast<double>(step) <= kWindow + 4.0 * rate * gap;
}

void FrameStats::Add(int32_t frameNumber, double seconds, int64_t bytes) {
    const int64_t n = frameNumber;
    bytes_ += bytes;
    if (received_ == 0) {
        received_ = 1;
        first_ = last_ = seconds;
        StartRun(current_, n);
        return;
    }
    if (newNumbering_) {
        newNumbering_ = false;
        ++received_;
        largestGap_ = std::max(largestGap_, seconds - last_);
        last_ = seconds;
        ++restarts_;
        ++toldRestarts_;
        previousGoesOn_ = false;
        if (hasCandidate_)
            DropCandidate();
        previous_ = std::move(current_);
        hasPrevious_ = true;
        StartRun(current_, n);
        return;
    }
    const double gap = seconds - last_;
    const bool followsOn = FollowsOn(n - current_.highest, gap);
    ++received_;
    largestGap_ = std::max(largestGap_, gap);
    last_ = seconds;

    if (hasCandidate_) {
        if (candidate_.Near(n)) {
            const Placed placed = Place(candidate_, n);
            if (placed == Placed::Duplicate) {
                ++duplicates_;
            } else if (placed == Placed::Ahead) {
                ++candidate_.pending;
            } else {
                ++outOfOrder_;
            }
            // It goes on faster than the old numbering: the server did start again, and
            // what the old numbering sent meanwhile came late.
            if (placed == Placed::Ahead && candidate_.ahead > current_.ahead) {
                ++restarts_;
                outOfOrder_ += current_.ahead;
                previous_ = std::move(current_);
                hasPrevious_ = true;
                current_ = std::move(candidate_);
                hasCandidate_ = false;
            }
            return;
        }
        if (followsOn) {
            const Placed placed = Place(current_, n);
            Count(placed);
            // The stream went on where it was.
            if (current_.ahead >= candidate_.ahead + 2)
                DropCandidate();
            return;
        }
        DropCandidate();  // another far frame, which may start a run of its own
    }

    if (current_.Near(n)) {
        Count(Place(current_, n));
    } else if (hasPrevious_ && previous_.Near(n)) {
        const Placed placed = Place(previous_, n);
        if (placed == Placed::Ahead && previousGoesOn_) {
            // The numbering before the withdrawn restart is the one delivered again.
            std::swap(current_, previous_);
            previousGoesOn_ = false;
        } else {
            // A late frame of the numbering before the restart.
            Count(placed == Placed::Ahead ? Placed::Late : placed);
        }
    } else if (followsOn) {
        Count(Place(current_, n));  // a gap: everything passed over is missing
    } else {
        StartRun(candidate_, n);
        hasCandidate_ = true;
        current_.ahead = 0;
    }
}

void FrameStats::NoNewNumbering() {
    if (newNumbering_) {
        newNumbering_ = false;  // no frame of it came: nothing was counted
        return;
    }
    if (toldRestarts_ == 0)
        return;  // told before the first frame counted
    --toldRestarts_;
    --restarts_;
    previousGoesOn_ = hasPrevious_;
}

double FrameStats::Rate() const {
    const double span = last_ - first_;
    return received_ >= 2 && span > 0.0 ? static_cast<double>(received_ - 1) / span : 0.0;
}

}  // namespace ostra::listen
