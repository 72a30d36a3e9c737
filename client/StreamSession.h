// StreamSession: what the stream's sources and frame numbers say about each stream frame,
// read before the frame is decoded (its number is the payload's first four bytes).
//
// One source: the frames of the first source port heard from the server's address after the
// ping reply are delivered (or of the one whose frames match the model definitions the client
// fetched, which the engine tells with Adopt); a second stream from that address (another port: a
// second server on the same computer and group) is reported once and not delivered. Should the
// first source fall silent while the other streams on (kSourceSwitchRun frames in a row), the
// server came back on another port: that is a restart.
//
// The server's data port. Servers stream from their data port; a source of the server's
// address with another port may be another program on that computer (a server still
// streaming to a client that had this client's port before it). Once frames come from the
// data port they are the stream delivered, whatever source was heard first, and no run of
// another source takes their place. A server that streams from another port is served by the
// rules above alone; so is one whose source matched the models (Adopt), which the data decides.
//
// Restarts and reordering. Within a numbering a frame that fills a gap among numbers not seen
// yet is reordering and is delivered. A number seen already, one far behind, or a jump
// further ahead than the time since the last frame explains, is not passed on: a duplicate,
// or the first frame of a new numbering (a restarted server, perhaps of another version).
// When the next number follows on from it, the engine holds frames and pings at once. What
// follows decides: numbers that follow on from the new one while the old one has stopped
// are a restart; the old one going on alone makes the odd frame a stray; both going on are a
// second numbering (reported once), and frames of either are delivered from then on.
//
// A restart told can be withdrawn. Two servers on one source port whose numberings have not
// yet been seen going on together look like a restart while one of them pauses: the old
// numbering stopped where the new one began. It is kept, and should it go on from where it
// stopped (kFollowsToDecide frames, within what its own silence explains, none of them
// numbers the new one has had), the two are two numberings: the restart is withdrawn and the
// second numbering reported. A restarted server's old numbering never goes on.
//
// [stream thread]: the data listener in multicast, the command listener in unicast.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>

namespace ostra {
namespace client {

class StreamSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int64_t kWindow = 1024;     // numbers remembered per numbering
    static constexpr int kSourceSwitchRun = 10;  // frames of another source alone: a restart
    static constexpr int kFollowsToDecide = 2;   // frames that settle what a break was

    enum class Verdict {
        Deliver,      // decode and pass on (the engine still holds it while it re-learns)
        Stray,        // follows on from no numbering: not passed on (a duplicate, or the
                      // first frame of a new numbering)
        Suspect,      // a second frame follows on from it, or the source changed: a new
                      // numbering, perhaps of another version: hold frames and ping
        OtherSource,  // a second stream from the server's address: not delivered
    };
    // What the last frame settled, for the engine to tell.
    struct News {
        bool restart = false;       // the numbering (or source) started again
        bool withdrawn = false;     // the last restart told was none: from its numbering
                                    // (`from`) the replaced one (`to`) went on
        bool secondStream = false;  // the first sign of a second stream (once per connection)
        bool otherPort = false;     // ... and it comes from another source port
        int64_t from = 0;           // restart or break: the last number before it
        int64_t to = 0;             // ... and the first after it
        uint16_t port = 0;          // the second stream's source port (network order)
        bool dataPort = false;      // frames came from the server's data port: delivered
                                    // from now on in place of the source heard first
    };

    // A new connection: nothing heard yet.
    void Reset();
    // The server's data port (network order; 0 none), after Reset.
    void SetDataPort(uint16_t port) { dataPort_ = port; }
    // One stream frame from the server's address. `answered`: the server has answered a ping
    // on this connection; the source is chosen only then (before it the engine holds every
    // frame, and another server's might come first).
    Verdict Frame(uint16_t sourcePort, int32_t number, bool answered, Clock::time_point at);
    const News& Last() const { return news_; }
    // Takes the frames of `sourcePort` as the stream from now on (its frames match the models
    // the client fetched, the first source's do not): its numbering starts afresh.
    void Adopt(uint16_t sourcePort);

    // Two numberings interleave on the stream's source: both are delivered, unless the
    // engine can tell the one asked for by its models.
    bool TwoNumberings() const { return twoNumberings_; }
    // Which numbering the frame last delivered belongs to, while two interleave: each has an
    // id of its own for as long as it goes on (ids are never 0), and the other's is given
    // with how long it has been silent.
    struct Belongs {
        uint32_t id = 0;
        uint32_t otherId = 0;
        double otherSilence = 0.0;  // seconds since the other's last frame
    };
    const Belongs& LastBelongs() const { return belongs_; }
    // The stream delivered is the one from the server's data port.
    bool OnDataPort() const { return locked_ && port_ == dataPort_ && !adopted_; }
    int64_t Restarts() const { return restarts_; }
    int64_t OtherSourceFrames() const { return otherSourceFrames_; }

private:
    struct Numbering {
        bool started = false;
        int64_t low = 0;  // below it nothing is a gap: it may be another numbering's
        int64_t high = 0;
        int ahead = 0;           // frames that moved it on since the other numbering appeared
        Clock::time_point last;  // its last frame
        uint32_t id = 0;
        bool copies = false;  // a candidate whose every number the stream had (duplicates)
        std::bitset<kWindow> seen;
        void Start(int64_t n, Clock::time_point at);
        // True when n would move it on or fill one of its gaps.
        bool Fits(int64_t n, int64_t allowance) const;
        // Fits, and n is then marked.
        bool Takes(int64_t n, int64_t allowance, Clock::time_point at);
        // True when n moves it on by no more than `allowance`.
        bool MovedOnBy(int64_t n, int64_t allowance) const;
        bool Seen(int64_t n) const;
    };
    Verdict Number(int64_t n, Clock::time_point at);
    void Take(uint16_t sourcePort);
    // How far ahead of `numbering` its next number may lie at `at`.
    int64_t Allowance(const Numbering& numbering, Clock::time_point at) const;
    Verdict Withdraw(int64_t n, Clock::time_point at);
    void Restarted(Numbering& stopped);
    // Starts `numbering` at n with an id of its own.
    void Begin(Numbering& numbering, int64_t n, Clock::time_point at);
    // A frame of `of` delivered at `at`, the other numbering being `other`.
    Verdict Delivered(const Numbering& of, const Numbering& other, Clock::time_point at);

    bool locked_ = false;
    uint16_t port_ = 0;
    uint16_t dataPort_ = 0;
    bool adopted_ = false;  // by the models: the data port no longer decides
    uint16_t otherPort_ = 0;
    int otherRun_ = 0;
    bool otherHeard_ = false;  // another source was heard since the last frame of ours
    bool secondStreamTold_ = false;
    Numbering current_;
    Numbering candidate_;  // a number that follows neither: a new numbering or a stray
    Numbering second_;     // a second numbering interleaved with the current one
    Numbering replaced_;   // the numbering the last restart replaced, while it may go on
    bool twoNumberings_ = false;
    uint32_t ids_ = 0;  // numberings begun
    Belongs belongs_;
    double interval_ = 0.0;  // seconds per number, smoothed; 0 until measured
    int64_t restarts_ = 0;
    int64_t otherSourceFrames_ = 0;
    News news_;
};

}  // namespace client
}  // namespace ostra
