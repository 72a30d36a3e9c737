// ClientCore: the requests. They run on the caller's thread and meet the command listener,
// which receives the replies, through commandConfirmed and the reply slot.
#include <chrono>
#include <cstring>

#include "client/ClientCore.h"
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
    if (!commandConfirmed)
        return false;  // never initialised: nothing can answer
    const unsigned int wait = waitMs > 0 ? static_cast<unsigned int>(waitMs) : 0;
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        ++reply_.request;  // a reply decoded for an earlier request is not this one's
    }
    bool answered = false;
    int sent = 0;
    const auto first = std::chrono::steady_clock::now();
    while (sent < tries && !answered) {
        commandConfirmed->Reset();
        {
            std::lock_guard<std::mutex> lock(replyLock_);
            reply_.waiting = true;
            reply_.wanted = wanted;
            reply_.arrived = false;
        }
        SendPacket();
        ++sent;
        commandConfirmed->Wait(wait);
        std::lock_guard<std::mutex> lock(replyLock_);
        reply_.waiting = false;
        // A reply that was filled in just as the wait timed out counts all the same: what it
        // brought (a descriptions record) is this request's.
        if (reply_.arrived && (wanted < 0 || reply_.command == wanted)) {
            seen->command = reply_.command;
            seen->descriptions = reply_.descriptions;
            seen->textBytes = reply_.textBytes;
            answered = true;
        }
    }
    // Every try but the answered one may still be answered; those replies must not pass for
    // the next request's. The answer came at most the whole request's time after its try, and
    // the last try went just now: the others' answers are due within that time again (twice
    // it, and a try's wait, for a server whose pace varies). A request that got no answer owes
    // nothing: its server may have been away, and dropping what it sends once it is back would
    // fail the next request too.
    const int owed = answered ? sent - 1 : 0;
    if (owed > 0) {
        const auto now = std::chrono::steady_clock::now();
        const auto until = now + 2 * (now - first) + std::chrono::milliseconds(wait);
        std::lock_guard<std::mutex> lock(replyLock_);
        if (reply_.strays > 0 && now < reply_.straysUntil && reply_.strayKinds == answers) {
            reply_.strays += owed;
            if (until > reply_.straysUntil)
                reply_.straysUntil = until;
        } else {
            reply_.strays = owed;
            reply_.strayKinds = answers;
            reply_.straysUntil = until;
        }
    }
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
                *replyOut = reply_.text;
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
