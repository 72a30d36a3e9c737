#include "client/Replies.h"

#include <cstring>

#include "client/ClientMessages.h"
#include "client/ClientTrace.h"
#include "client/Decoders.h"

namespace ostra::client {

namespace {

// The replies whose listener runs on this thread, if any: the data callback runs there in
// unicast mode, and a request made inside it could never be answered.
thread_local const Replies* tRepliesReceivedHere = nullptr;

}  // namespace

Replies::Replies(SendFunction send, void* owner) : send_(send), owner_(owner) {
    std::memset(&request_, 0, sizeof request_);
    std::memset(&requestedFrame_, 0, sizeof requestedFrame_);
}

Replies::~Replies() {
    ReleaseRecords();
}

void Replies::ReceiveOnThisThread() {
    tRepliesReceivedHere = this;
}

bool Replies::Await(int tries, int waitMs, int wanted, unsigned answers, ReplySeen* seen) {
    if (!open_)
        return false;  // never initialised: nothing can answer
    if (tRepliesReceivedHere == this) {
        // The listener that would receive the reply is this thread, busy in the callback.
        TraceClient(3, kTraceRequestInCallback);
        return false;
    }
    const unsigned wait = waitMs > 0 ? static_cast<unsigned>(waitMs) : 0;
    matcher_.Begin(wanted, answers);
    bool answered = false;
    int sent = 0;
    ReplyMatcher::Clock::time_point first;
    ReplyMatcher::Clock::time_point last;
    while (sent < tries && !answered) {
        matcher_.Arm();
        last = ReplyMatcher::Clock::now();
        if (sent == 0)
            first = last;
        send_(owner_, request_);
        ++sent;
        answered = matcher_.Wait(wait, seen);
    }
    matcher_.Finish(answered, sent, first, last, wait);
    return answered;
}

void Replies::Deliver(unsigned short command, const char* bytes, int count) {
    if (matcher_.Fill(command, bytes, count, nullptr) == ReplyMatcher::Offer::Drained)
        TraceClient(4, kTraceLateReply);
}

// Only the command listener decodes definitions, so the record it made is the newest, and
// can go again if the request gave up meanwhile.
void Replies::OnModelDefinition(PalluxProtocol protocol, bool versionKnown, const char* payload,
                                int payloadBytes) {
    unsigned request = 0;
    ReplyMatcher::Offer offer = ReplyMatcher::Offer::Unasked;
    if (!matcher_.WantsDefinition(&request, &offer)) {
        if (offer == ReplyMatcher::Offer::Drained)
            TraceClient(4, kTraceLateReply);
        else if (offer == ReplyMatcher::Offer::Unasked)
            TraceClient(4, kTraceDefinitionUnasked);
        return;
    }
    if (!versionKnown) {
        TraceClient(4, kTraceDefinitionHeld);
        return;
    }
    sDataDescriptions* made = made_.Keep(DecodeDataDescriptions(protocol, payload, payloadBytes));
    if (matcher_.FillDefinition(request, made) != ReplyMatcher::Offer::Taken)
        made_.DiscardNewest(made);
}

void Replies::OnFrameReply(PalluxProtocol protocol, bool versionKnown, const char* payload,
                           int payloadBytes, bool onlyDecoded) {
    if (!versionKnown) {
        TraceClient(4, kTraceFrameReplyHeld);
        return;
    }
    // The caller read the record of the last reply before it asked again.
    matcher_.AfterRequestsSent();
    int decoded;
    {
        std::lock_guard<std::mutex> lock(requestedFrameLock_);
        decoded = DecodeFrame(protocol, payload, payloadBytes, &requestedFrame_);
    }
    if (decoded == 1 && onlyDecoded) {
        TraceClient(4, "[Client] Error unpacking frame of data\n");
        return;
    }
    Deliver(PLX_FRAME_OF_DATA, nullptr, 0);
}

void Replies::ClearRequestedFrame() {
    std::lock_guard<std::mutex> lock(requestedFrameLock_);
    ClearFrame(requestedFrame_);
}

void Replies::ReleaseRecords() {
    ClearRequestedFrame();
    made_.ReleaseAll();
}

}  // namespace ostra::client
