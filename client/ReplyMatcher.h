// ReplyMatcher: the replies part of the engine. It pairs each request with its own reply.
//
// Replies carry nothing that names the request they answer, and a server may answer every
// try of a request that was sent more than once. A request answered on try k > 1 therefore
// goes on listening, before it returns, for the answers of its other k - 1 tries (replies of
// its own kinds) and drops them: for as long as the first try's answer took beyond the time
// between the first and the last try, and one try's wait more for a server whose pace varies.
// It stops as soon as all of them have come. No request drops a reply on account of an
// earlier request: a reply that comes later than that, while the next request waits, is the
// next request's, since nothing in it says otherwise.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"

namespace ostra {
namespace client {

// The kinds of reply a request can get, as bits.
unsigned ReplyKind(unsigned short command);

// What a request keeps of the reply it got.
struct ReplySeen {
    unsigned short command;
    sDataDescriptions* descriptions;  // PLX_MODEL_DEFINITION: the record it produced
    int textBytes;                    // PLX_TEXT_REPLY: its byte count
};

class ReplyMatcher {
public:
    using Clock = std::chrono::steady_clock;

    // What became of a reply the listener offered.
    enum class Offer {
        Taken,    // the waiting request has it and is woken
        Drained,  // an answer to another try of the request being answered: dropped
        Unasked,  // no request waits for it: dropped
    };

    // ---- The request's side [the requesting thread] ----

    // A new request: `wanted` is the Command a try waits for (-1: any reply), `answers` the
    // ReplyKind bits of the replies a server gives it.
    void Begin(int wanted, unsigned answers);
    // Opens the slot for one try; the try's datagram goes right after.
    void Arm();
    // Waits up to `waitMs` for the try's reply. True with it in *seen when it was of the
    // wanted Command; false on time-out or another kind (the try is over either way).
    bool Wait(unsigned waitMs, ReplySeen* seen);
    // The request is over after `sent` tries, answered or not: an answered request listens
    // for the other tries' answers (see above) and then returns.
    void Finish(bool answered, int sent, Clock::time_point firstSent, Clock::time_point lastSent,
                unsigned waitMs);
    // The reply bytes of the last text reply taken; valid until the next request.
    char* Text() { return text_; }

    // ---- The listener's side [command listener thread] ----

    // Offers a reply. bytes/count are the text reply's payload; descriptions the record a
    // model definition produced.
    Offer Fill(unsigned short command, const char* bytes, int count,
               sDataDescriptions* descriptions);
    // Whether a model definition should be decoded: a request waits for one (with *request
    // the request it would go to). Otherwise what Fill would do with it without decoding.
    bool WantsDefinition(unsigned* request, Offer* otherwise);
    // Orders what follows after the requests sent so far (their tries were armed under the
    // same lock): a frame reply is decoded into a record its requester may still be reading.
    void AfterRequestsSent();
    // Offers the record decoded for `request`: Taken, or Unasked when that request has gone
    // meanwhile (the record is then the caller's to discard).
    Offer FillDefinition(unsigned request, sDataDescriptions* made);

private:
    Offer FillLocked(unsigned short command, const char* bytes, int count,
                     sDataDescriptions* descriptions);
    bool DrainsLocked(unsigned short command);

    std::mutex lock_;
    std::condition_variable changed_;
    bool waiting_ = false;  // a try waits; the listener may fill in
    int wanted_ = -1;
    unsigned answers_ = 0;
    unsigned request_ = 0;  // counts the requests made
    bool arrived_ = false;  // filled in since the try began to wait
    ReplySeen seen_ = {};
    Clock::time_point arrivedAt_;
    // The answered request listens for the other tries' answers.
    int owed_ = 0;
    unsigned owedKinds_ = 0;
    char text_[kMaxPayloadBytes + 1] = {};
};

}  // namespace client
}  // namespace ostra
