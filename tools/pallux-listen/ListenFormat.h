// The lines pallux-listen prints: as text, or as one JSON object per line.
#pragma once

#include <string>
#include <vector>

#include "client/PalluxRecords.h"
#include "client/RotationSense.h"
#include "tools/pallux-listen/FrameStats.h"
#include "tools/pallux-listen/SocketHealth.h"
#include "tools/take/TakeRecorder.h"

namespace ostra::listen {

// What is said when no frame arrived in time.
struct TimeoutReport {
    double seconds;
    bool pingReply;  // the server answered the ping
    sServerDescription server;
    int modelDefinitions;        // -1: the server did not answer the request
    std::string group;           // multicast "239.255.42.99:1511", or "" for unicast
    std::string interfaceUsed;   // the local address the client chose
    std::string serverEndpoint;  // "127.0.0.1:1510"
    long long framesHeld;        // frames that arrived but waited for a ping reply in vain
    // Set when the listener, hearing nothing, tried the other mode and frames came that way:
    // "unicast" or "multicast".
    std::string serverMode = "";
    bool interrupted = false;  // ended by Ctrl-C before the time-out
};

// One --stats line: the counts so far, and the stream over the last interval.
struct StatsReport {
    double rate;            // frames a second over the interval
    double bytesPerSecond;  // over the interval
    double largestGap;      // seconds, within the interval (a silence still going on counts)
    const FrameStats* totals;
    SocketHealth health;
};

class ListenFormat {
public:
    explicit ListenFormat(bool json) : json_(json) {}

    std::string Server(const sServerDescription& server) const;
    // One line for the count, then one per definition (text); one object (JSON).
    std::vector<std::string> Models(const sDataDescriptions* models) const;
    // timecode: as PalluxClient::TimecodeStringify gives it.
    std::string Frame(const sFrameOfMocapData& frame, const std::string& timecode) const;
    // With the rotation sense measured, when given (JSON: "rotationSense" "right-hand",
    // "left-hand" or null, with the frames and residuals it rests on).
    std::string Summary(const FrameStats& stats, const SocketHealth& health,
                        const sRotationSenseReport* sense = nullptr) const;
    // The rotation sense of the stream in a sentence (text), or an object (JSON).
    std::string RotationSense(const sRotationSenseReport& sense) const;
    std::string Stats(const StatsReport& report) const;
    // The local addresses, the one the client takes first.
    std::vector<std::string> Interfaces(const std::vector<std::string>& addresses) const;
    // Said once when a receive buffer came out smaller than asked (text only; JSON carries it
    // in the stats and the summary).
    std::string BufferAdvice(const SocketHealth& health) const;
    std::vector<std::string> Timeout(const TimeoutReport& report) const;
    // What --record wrote; a take without a stream datagram has been removed.
    std::string Take(const std::string& file, const ostra::take::RecorderCounts& counts) const;

private:
    bool json_;
};

// A JSON string literal of a text (quotes, backslashes, control and non-ASCII bytes escaped).
std::string JsonString(const std::string& text);
// A JSON number, or null when the value is not finite.
std::string JsonNumber(double value);

}  // namespace ostra::listen
