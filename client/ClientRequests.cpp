// ClientCore: the requests. They run on the caller's thread and meet the command listener,
// which receives the replies, through the reply matcher.
#include <chrono>
#include <cstring>

#include "client/ClientCore.h"
#include "client/ClientMessages.h"
#include "client/ClientTrace.h"
#include "client/EngineTrace.h"

using namespace ostra::client;

namespace {

constexpr int kDescriptionTries = 3;
constexpr int kDescriptionWaitMs = 100;
constexpr int kFrameWaitMs = 500;
constexpr int kRequestTraceBytes = 256;

}  // namespace

bool ClientCore::AwaitReply(int tries, int waitMs, int wanted, unsigned answers, ReplySeen* seen) {
    if (!repliesReady_)
        return false;  // never initialised: nothing can answer
    if (OnUnicastListener()) {
        // The listener that would receive the reply is this thread, busy in the callback.
        TraceClient(3, kTraceRequestInCallback);
        return false;
    }
    const unsigned wait = waitMs > 0 ? static_cast<unsigned>(waitMs) : 0;
    replies_.Begin(wanted, answers);
    bool answered = false;
    int sent = 0;
    ReplyMatcher::Clock::time_point first;
    ReplyMatcher::Clock::time_point last;
    while (sent < tries && !answered) {
        replies_.Arm();
        last = ReplyMatcher::Clock::now();
        if (sent == 0)
            first = last;
        SendPacket();
        ++sent;
        answered = replies_.Wait(wait, seen);
    }
    replies_.Finish(answered, sent, first, last, wait);
    return answered;
}

int ClientCore::GetDataDescriptions(sDataDescriptions** target) {
    BuildModelDefinitionRequest(sendPacket);
    ReplySeen seen;
    if (!AwaitReply(kDescriptionTries, kDescriptionWaitMs, PLX_MODEL_DEFINITION,
                    ReplyKind(PLX_MODEL_DEFINITION), &seen)) {
        TraceClient(3, "[Client] Request model definiton received no response from server.");
        return 0;
    }
    // A reply that could not be decoded produced no record: the caller's pointer stays.
    if (seen.descriptions == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        descriptions = seen.descriptions;  // the record it replaces stays valid
    }
    streamModels_.store(seen.descriptions, std::memory_order_release);
    if (target != nullptr)
        *target = seen.descriptions;
    return seen.descriptions->descriptionCount;
}

int ClientCore::SendMessageAndWait(const char* request, int tries, int waitMs, void** replyOut,
                                   int* replyBytes) {
    TraceEngineIn(kRequestTraceBytes, 4, "[Client] Requesting: %s", request ? request : "");
    if (replyBytes != nullptr)
        *replyBytes = 0;
    // A missing text, or one too long for a datagram, cannot be asked: nothing is sent cut.
    if (tries <= 0 || request == nullptr || BuildTextRequest(sendPacket, request) == 0) {
        if (replyOut != nullptr)
            *replyOut = nullptr;
        return 3;
    }
    ReplySeen seen;
    if (!AwaitReply(tries, waitMs, -1,
                    ReplyKind(PLX_TEXT_REPLY) | ReplyKind(PLX_UNRECOGNIZED_REQUEST), &seen)) {
        if (replyOut != nullptr)
            *replyOut = nullptr;
        return 3;
    }
    switch (seen.command) {
        case PLX_TEXT_REPLY:
            // The slot is filled only while a request waits: it holds until the next request.
            if (replyOut != nullptr)
                *replyOut = replies_.Text();
            if (replyBytes != nullptr)
                *replyBytes = seen.textBytes;
            return 0;
        case PLX_UNRECOGNIZED_REQUEST:
            TraceClient(4, "[Client] Server returned PLX_UNRECOGNIZED_REQUEST.");
            if (replyOut != nullptr)
                *replyOut = nullptr;
            return 4;
        default:
            TraceClient(4, "[Client] internal error processing request.");
            return 1;
    }
}

sFrameOfMocapData* ClientCore::GetLastFrameOfData() {
    BuildFrameRequest(sendPacket);
    ReplySeen seen;
    if (!AwaitReply(1, kFrameWaitMs, -1, ReplyKind(PLX_FRAME_OF_DATA), &seen))
        return nullptr;
    return &requestedFrame;
}

void ClientCore::SendMessage(const char* text) {
    if (BuildMessageString(sendPacket, text) > 0)
        SendPacket();
}

int ClientCore::GetServerDescription(sServerDescription* target) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (target == nullptr || serverDescription.hostIP[0] == 0)
        return 3;
    std::memcpy(target, &serverDescription, sizeof serverDescription);
    return 0;
}
