// SimServer: a capture server speaking the Pallux protocol, for tests and for trying a client
// without real capture hardware.
//
//     ostra::sim::SimOptions o;
//     o.commandPort = 0;  // free ports, read back after Start
//     o.dataPort = 0;
//     o.frames = 200;
//     ostra::sim::SimServer server(o);
//     if (!server.Start()) { puts(server.Error().c_str()); }
//     ... client pings 127.0.0.1:server.CommandPort() ...
//     server.Wait();  // until 200 frames are out; Stop() ends it early from any thread
//
// It answers pings, model-definition, text and frame requests on its command port, and streams
// frames at the chosen rate: to the multicast group on the data port, or in unicast mode from
// its data port to every client that has pinged it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {

struct SimCounters {
    uint64_t pingsReceived = 0;
    uint64_t requestsAnswered = 0;  // model definitions, texts (known or not), frame requests
    uint64_t framesSent = 0;        // stream frame datagrams sent, duplicates included; in
                                    // unicast mode only those that had a client to go to
    uint64_t framesGenerated = 0;   // stream frames made, whether sent, dropped or spoiled
    uint64_t framesDropped = 0;
    uint64_t framesDuplicated = 0;
    uint64_t framesReordered = 0;
    uint64_t malformedSent = 0;
    uint64_t restarts = 0;      // times the frame numbering started again
    uint64_t sendFailures = 0;  // stream sends the system refused (not in framesSent)
    uint64_t clients = 0;       // distinct clients that pinged (unicast streams to the last 64)
};

class SimServer {
public:
    explicit SimServer(const SimOptions& options);
    ~SimServer();  // stops and joins
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Lines the server has to say (the bound address and ports, one per new client). Called by
    // Start, then by the server's command thread only, so calls never overlap; set it before
    // Start and never call Stop from inside it. Without a sink nothing is printed.
    void SetLogSink(std::function<void(const std::string&)> sink);

    // Validates the options, binds the sockets and starts serving. False with Error() set when
    // the options are bad or a socket cannot be made; nothing is left running then.
    bool Start();

    // Ends serving; safe to call more than once and from any thread. Wakes a pending Wait.
    void Stop();

    // Blocks until the --frames or --duration limit is reached or Stop is called; with neither
    // limit only Stop ends it. timeoutSeconds < 0 waits without a time-out. True when done.
    bool Wait(double timeoutSeconds = -1.0);

    bool Done() const;

    const std::string& Error() const;
    uint16_t CommandPort() const;  // bound command port
    uint16_t DataPort() const;     // data port: stream destination (multicast) or source
    SimCounters Counters() const;

    // The application name the server answers with: the simulated one, or a take's.
    std::string AppName() const;

    // The frame number that the next stream frame carries.
    int32_t NextFrameNumber() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::sim
