#include "client/ReplyMatcher.h"

#include <cstring>

namespace ostra {
namespace client {

unsigned ReplyKind(unsigned short command) {
    switch (command) {
        case PLX_TEXT_REPLY:
            return 1u;
        case PLX_UNRECOGNIZED_REQUEST:
            return 2u;
        case PLX_MODEL_DEFINITION:
            return 4u;
        case PLX_FRAME_OF_DATA:
            return 8u;
        default:
            return 0u;
    }
}

void ReplyMatcher::Begin(int wanted, unsigned answers) {
    std::lock_guard<std::mutex> lock(lock_);
    ++request_;  // a record decoded for an earlier request is not this one's
    wanted_ = wanted;
    answers_ = answers;
    owed_ = 0;
}

void ReplyMatcher::Arm() {
    std::lock_guard<std::mutex> lock(lock_);
    waiting_ = true;
    arrived_ = false;
}

bool ReplyMatcher::Wait(unsigned waitMs, ReplySeen* seen) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return arrived_; });
    waiting_ = false;
    // A reply filled in just as the wait timed out counts all the same: what it brought (a
    // descriptions record) is this request's.
    if (!arrived_ || (wanted_ >= 0 && seen_.command != wanted_))
        return false;
    *seen = seen_;
    return true;
}

void ReplyMatcher::Finish(bool answered, int sent, Clock::time_point firstSent,
                          Clock::time_point lastSent, unsigned waitMs) {
    std::unique_lock<std::mutex> lock(lock_);
    waiting_ = false;
    if (!answered || sent <= 1)
        return;
    // The slowest the answer can have been is the first try's; the last try's answer is due
    // that much after the last try, which is (last - first) after the answer we got.
    const Clock::time_point until =
        arrivedAt_ + (lastSent - firstSent) + std::chrono::milliseconds(waitMs);
    owed_ = sent - 1;
    owedKinds_ = answers_;
    changed_.wait_until(lock, until, [this] { return owed_ == 0; });
    owed_ = 0;
}

bool ReplyMatcher::DrainsLocked(unsigned short command) {
    if (owed_ <= 0 || (owedKinds_ & ReplyKind(command)) == 0)
        return false;
    if (--owed_ == 0)
        changed_.notify_all();
    return true;
}

ReplyMatcher::Offer ReplyMatcher::FillLocked(unsigned short command, const char* bytes, int count,
                                             sDataDescriptions* descriptions) {
    if (DrainsLocked(command))
        return Offer::Drained;
    if (!waiting_)
        return Offer::Unasked;
    waiting_ = false;
    arrived_ = true;
    arrivedAt_ = Clock::now();
    seen_.command = command;
    seen_.descriptions = descriptions;
    seen_.textBytes = 0;
    if (command == PLX_TEXT_REPLY && count > 0) {
        const size_t n = count < kMaxPayloadBytes ? static_cast<size_t>(count) : kMaxPayloadBytes;
        std::memcpy(text_, bytes, n);
        seen_.textBytes = static_cast<int>(n);
    }
    // The bytes are opaque, but a caller that reads them as text finds an end.
    text_[seen_.textBytes] = '\0';
    changed_.notify_all();
    return Offer::Taken;
}

ReplyMatcher::Offer ReplyMatcher::Fill(unsigned short command, const char* bytes, int count,
                                       sDataDescriptions* descriptions) {
    std::lock_guard<std::mutex> lock(lock_);
    return FillLocked(command, bytes, count, descriptions);
}

bool ReplyMatcher::WantsDefinition(unsigned* request, Offer* otherwise) {
    std::lock_guard<std::mutex> lock(lock_);
    if (waiting_ && wanted_ == PLX_MODEL_DEFINITION && owed_ == 0) {
        *request = request_;
        return true;
    }
    // Another kind of request is woken by it and only looks at its kind: no record is made.
    *otherwise = FillLocked(PLX_MODEL_DEFINITION, nullptr, 0, nullptr);
    return false;
}

void ReplyMatcher::AfterRequestsSent() {
    std::lock_guard<std::mutex> lock(lock_);
}

ReplyMatcher::Offer ReplyMatcher::FillDefinition(unsigned request, sDataDescriptions* made) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!waiting_ || request_ != request || wanted_ != PLX_MODEL_DEFINITION)
        return Offer::Unasked;
    return FillLocked(PLX_MODEL_DEFINITION, nullptr, 0, made);
}

}  // namespace client
}  // namespace ostra
