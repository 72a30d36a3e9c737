// What pallux-listen counts of the stream for its summary.
//
// Frame numbers are followed in runs: a run is one stretch of a server's numbering. Within a
// run a number never seen is missing once a later number has arrived, and stops being missing
// if it arrives late (within the window below); a number seen twice is a duplicate and is
// not counted again. A drop of more than kReorderLimit numbers, or a jump ahead further than
// the time since the last frame explains, starts a new run (a server that restarted its
// numbering) once a frame follows on from it before the old numbering goes on; a lone frame far
// from the stream (a stray or replayed datagram) is counted as out of order and changes nothing
// else.
#pragma once

#include <cstdint>
#include <vector>

namespace ostra::listen {

class FrameStats {
public:
    // A step back of more than this many numbers is no reordering but a new numbering.
    static constexpr int64_t kReorderLimit = 100;
    // How far back late frames are still recognised, and duplicates told from them.
    static constexpr int64_t kWindow = 1024;

    FrameStats();

    // One frame with this number and size (bytes on the wire) arrived at `seconds` (any
    // steady clock).
    void Add(int32_t frameNumber, double seconds, int64_t bytes = 0);

    int64_t Received() const { return received_; }
    // Frame numbers never seen between the first and the highest of each run.
    int64_t Missing() const { return missing_; }
    // Frames whose number had been seen already (within the window).
    int64_t Duplicates() const { return duplicates_; }
    // Frames that came after a higher number of their run, and stray frames.
    int64_t OutOfOrder() const { return outOfOrder_; }
    // Times the numbering started again.
    int64_t Restarts() const { return restarts_; }
    int64_t Bytes() const { return bytes_; }
    // Frames the client received but held back while it waited for the server's ping reply
    // (the client's own count, given by SetHeld).
    int64_t Held() const { return held_; }
    void SetHeld(int64_t held) { held_ = held; }
    // The client saw the server start its numbering again (it tells this before the first
    // frame of the new numbering): the next frame begins a new run, counted as a restart, and
    // nothing between the two numberings counts as missing, duplicate or out of order.
    void NewNumbering() { newNumbering_ = true; }
    // The client withdrew the last restart it told: the numbering before it went on (two
    // servers on one source port, one paused). The restart is not counted, and should the
    // numbering before it be the one delivered again, its run goes on, nothing between
    // counted missing or out of order.
    void NoNewNumbering();
    // Frames the client received and dropped for other reasons (its own counts, given by
    // SetDropped): numbers that followed on from none of the stream's (duplicates, or the
    // first frame of a new numbering), frames of a second stream from the server's address,
    // and datagrams that did not decode.
    struct Dropped {
        int64_t stray = 0;
        int64_t otherStream = 0;
        int64_t unreadable = 0;
    };
    const Dropped& ClientDropped() const { return dropped_; }
    void SetDropped(const Dropped& dropped) { dropped_ = dropped; }
    // Second streams the client heard from the server's address (the client's own count).
    int64_t SecondStreams() const { return secondStreams_; }
    void SetSecondStreams(int64_t streams) { secondStreams_ = streams; }
    // The longest time between one frame and the next, in seconds.
    double LargestGap() const { return largestGap_; }
    // Frames a second between the first frame and the last; 0 for fewer than two.
    double Rate() const;
    double Seconds() const { return received_ > 0 ? last_ - first_ : 0.0; }

private:
    struct Run {
        int64_t lowest = 0;
        int64_t highest = 0;
        int64_t holes = 0;       // its share of missing_
        int64_t pending = 0;     // frames not yet counted as in order or out of order
        int64_t ahead = 0;       // frames that moved it on since the candidate appeared
        std::vector<bool> seen;  // numbers highest - kWindow + 1 .. highest, by number modulo
        bool Near(int64_t n) const;
    };
    enum class Placed { Ahead, Late, Duplicate };

    void StartRun(Run& run, int64_t n);
    Placed Place(Run& run, int64_t n);
    void Count(Placed placed);
    void DropCandidate();
    bool FollowsOn(int64_t step, double gap) const;

    int64_t received_ = 0;
    int64_t missing_ = 0;
    int64_t duplicates_ = 0;
    int64_t outOfOrder_ = 0;
    int64_t restarts_ = 0;
    int64_t bytes_ = 0;
    int64_t held_ = 0;
    Dropped dropped_;
    int64_t secondStreams_ = 0;
    bool newNumbering_ = false;
    int64_t toldRestarts_ = 0;     // restarts counted on the client's word
    bool previousGoesOn_ = false;  // the restart that began the current run was withdrawn
    double first_ = 0.0;
    double last_ = 0.0;
    double largestGap_ = 0.0;

    Run current_;
    Run previous_;  // the run before a restart, for its late frames
    bool hasPrevious_ = false;
    Run candidate_;  // a frame far behind: a new numbering, or a stray
    bool hasCandidate_ = false;
};

}  // namespace ostra::listen
