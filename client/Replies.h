// Replies: the requests and their replies. A request is sent and waited for on the caller's
// thread; the command listener hands every reply from the server here, and ReplyMatcher pairs
// each request with its own reply. What the replies leave is kept here: the record of the last
// frame reply, the text of the last text reply and every descriptions record decoded.
#pragma once

#include <mutex>

#include "client/DescriptionsBlock.h"
#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"
#include "client/ReplyMatcher.h"

namespace ostra::client {

class Replies {
public:
    // Sends a request datagram to the server: the send's result.
    using SendFunction = int (*)(void* owner, const sDatagram& datagram);

    Replies(SendFunction send, void* owner);
    ~Replies();
    Replies(const Replies&) = delete;
    Replies& operator=(const Replies&) = delete;

    // ---- The requests [the requesting thread, one at a time] ----

    // From the first Initialize on requests are sent; before it nothing could answer. [any
    // thread, before the listeners start]
    void Open() { open_ = true; }
    // The datagram a request builds before it calls Await.
    sDatagram& Request() { return request_; }
    // Sends Request() up to `tries` times, waiting `waitMs` after each. A try ends on a reply
    // whose command is `wanted` (any reply when wanted is negative). True with what the
    // request needs of that reply. `answers` are the ReplyKind bits of the replies a server
    // gives this request: those its unanswered tries may still bring. False at once, with a
    // level-3 trace, on the thread that receives the replies (inside the unicast callback).
    bool Await(int tries, int waitMs, int wanted, unsigned answers, ReplySeen* seen);
    // The reply bytes of the last text reply taken; valid until the next request.
    char* Text() { return matcher_.Text(); }
    // The record every frame reply rewrites; the requester reads it after its request.
    sFrameOfMocapData* RequestedFrame() { return &requestedFrame_; }

    // ---- The replies [the command listener] ----

    // Marks the calling thread as the one that receives the replies: a request made on it
    // could not be answered while it waits (the unicast listener, where the callback runs).
    void ReceiveOnThisThread();
    // A text reply or an unrecognised request.
    void Deliver(unsigned short command, const char* bytes, int count);
    // A model definition, decoded under `protocol` only for a request that waits for one, and
    // only once the version is known: what is kept is bounded by what the caller asked for.
    void OnModelDefinition(PalluxProtocol protocol, bool versionKnown, const char* payload,
                           int payloadBytes);
    // A reply to a frame request. It wakes the request whether it decoded or not, unless
    // `onlyDecoded` (unicast).
    void OnFrameReply(PalluxProtocol protocol, bool versionKnown, const char* payload,
                      int payloadBytes, bool onlyDecoded);

    // ---- The records ----

    // Empties the frame-reply record (a new connection, or a new version whose sections the
    // record would otherwise keep from the old one). [any thread]
    void ClearRequestedFrame();
    // Where the engine keeps the descriptions records it decodes itself. [one thread at a time]
    DescriptionsKept& Descriptions() { return made_; }
    // Releases every record: nothing handed out before stays valid. [no listener running]
    void ReleaseRecords();

private:
    SendFunction send_;
    void* owner_;
    bool open_ = false;
    ReplyMatcher matcher_;
    sDatagram request_;
    // Held by the listener while it fills the frame-reply record, and by whoever clears it.
    std::mutex requestedFrameLock_;
    sFrameOfMocapData requestedFrame_;
    DescriptionsKept made_;
};

}  // namespace ostra::client
