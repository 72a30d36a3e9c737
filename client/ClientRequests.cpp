// ClientCore: the requests. They run on the caller's thread and meet the command listener,
// which receives the replies, in the replies part.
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

int ClientCore::GetDataDescriptions(sDataDescriptions** target) {
    BuildModelDefinitionRequest(replies_.Request());
    ReplySeen seen;
    if (!replies_.Await(kDescriptionTries, kDescriptionWaitMs, PLX_MODEL_DEFINITION,
                        ReplyKind(PLX_MODEL_DEFINITION), &seen)) {
        TraceClient(3, "[Client] Request model definiton received no response from server.");
        return 0;
    }
    // A reply that could not be decoded produced no record: the caller's pointer stays.
    if (seen.descriptions == nullptr)
        return 0;
    descriptions = seen.descriptions;  // the record it replaces stays valid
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
    if (tries <= 0 || request == nullptr || BuildTextRequest(replies_.Request(), request) == 0) {
        if (replyOut != nullptr)
            *replyOut = nullptr;
        return 3;
    }
    ReplySeen seen;
    if (!replies_.Await(tries, waitMs, -1,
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
    BuildFrameRequest(replies_.Request());
    ReplySeen seen;
    if (!replies_.Await(1, kFrameWaitMs, -1, ReplyKind(PLX_FRAME_OF_DATA), &seen))
        return nullptr;
    return replies_.RequestedFrame();
}

void ClientCore::SendMessage(const char* text) {
    if (BuildMessageString(replies_.Request(), text) > 0)
        SendDatagram(replies_.Request());
}

int ClientCore::GetServerDescription(sServerDescription* target) {
    return session_.Description(target);
}
