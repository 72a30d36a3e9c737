// A queue of whole frames, each packed into one flat buffer (the layout of sPackedFrameHead in
// PalluxC.h), for readers that take frames at their own pace instead of in a callback. The
// listener thread packs and stores; it never waits for a reader, and when the queue is full
// the oldest frame makes room and is counted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "client/PalluxRecords.h"

namespace ostra::client {

// Appends `frame` packed to `out` (cleared first). Counts are kept within the record's
// capacities, and an array the record does not hold counts as empty.
void PackFrame(const sFrameOfMocapData& frame, std::vector<char>& out);

class FrameQueue {
public:
    struct Counts {
        int64_t received = 0;  // frames stored, those dropped or skipped since included
        int64_t dropped = 0;   // oldest frames that made room in a full queue
        int64_t skipped = 0;   // older frames passed over by TakeLatest
        int queued = 0;
        int capacity = 0;
    };
    enum class Taken { Frame, TooSmall, None, Closed };

    explicit FrameQueue(int capacity);
    // Closes the queue and waits for the readers inside a take to return.
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // [listener thread] Packs and stores the frame.
    void Push(const sFrameOfMocapData& frame);
    // [any thread] The oldest frame, copied into buffer and removed, waiting up to timeoutMs
    // (0: not at all, below 0: without limit) for one. TooSmall leaves it queued, with `bytes` the
    // size it needs.
    Taken TakeOldest(int timeoutMs, void* buffer, int bufferSize, int& bytes);
    // [any thread] The same, but a wait also ends, with None, once the queue has been nudged
    // since Nudges() gave `nudgesSeen` (so a nudge given before the wait began is not missed).
    Taken TakeOldestUnlessNudged(unsigned nudgesSeen, int timeoutMs, void* buffer, int bufferSize,
                                 int& bytes);
    // [any thread] The newest frame, at once; the older ones queued are passed over.
    Taken TakeLatest(void* buffer, int bufferSize, int& bytes);
    // [any thread] Wakes every waiting reader; later takes give what is still queued, then
    // Closed.
    void Close();
    // [any thread] Ends the waits in TakeOldestUnlessNudged with None (their time-outs not yet
    // run out), so that their readers can look elsewhere for a frame; TakeOldest ignores it.
    void Nudge();
    // [any thread] How often the queue has been nudged.
    unsigned Nudges() const;
    Counts GetCounts() const;

private:
    Taken CopyOut(std::size_t slot, void* buffer, int bufferSize, int& bytes);
    // TakeOldest, whose wait ends on a nudge after `nudgesSeen` when `nudgeable`.
    Taken Take(bool nudgeable, unsigned nudgesSeen, int timeoutMs, void* buffer, int bufferSize,
               int& bytes);

    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::vector<std::vector<char>> slots_;  // a ring; the buffers keep their capacity
    std::size_t first_ = 0;                 // the oldest queued frame's slot
    std::size_t queued_ = 0;
    bool closed_ = false;
    int readers_ = 0;  // inside TakeOldest
    unsigned nudges_ = 0;
    std::condition_variable readersLeft_;
    Counts counts_;
};

}  // namespace ostra::client
