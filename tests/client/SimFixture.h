// A simulated capture server on loopback, on free ports, for the end-to-end tests.
#pragma once

#include <memory>

#include "EngineFixtures.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::client {

// Starts a server of these options: null when it cannot start.
inline std::unique_ptr<ostra::sim::SimServer> StartSim(const ostra::sim::SimOptions& o) {
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

// Starts a server of this protocol version, multicast or unicast, streaming at `rate` frames a
// second for at most `seconds` (so that nothing outlives a failed test for long).
// Ports 0 take free ones; a server restarted on the ports of an earlier one gives them.
inline std::unique_ptr<ostra::sim::SimServer> StartSim(bool unicast, int major, int minor,
                                                       double rate = 200.0, double seconds = 60.0,
                                                       double malformed = 0.0,
                                                       uint16_t commandPort = 0,
                                                       uint16_t dataPort = 0) {
    ostra::sim::SimOptions o;
    o.commandPort = commandPort;
    o.dataPort = dataPort;
    o.unicast = unicast;
    o.protocolMajor = major;
    o.protocolMinor = minor;
    o.rate = rate;
    o.duration = seconds;
    o.rigidBodies = 2;
    o.skeletons = 1;
    o.malformed = malformed;
    o.quiet = true;
    return StartSim(o);
}

// A client of either mode on loopback whose frames are collected.
struct SimClient {
    explicit SimClient(bool unicast) : client(unicast ? 1 : 0) {
        client.SetDataCallback(&FrameLog::Callback, &frames);
    }
    // Initialize with 127.0.0.1 for both addresses: its result.
    int Start(uint16_t commandPort, uint16_t dataPort) {
        char local[16] = "127.0.0.1";
        char address[16] = "127.0.0.1";
        return client.Initialize(local, address, commandPort, dataPort);
    }
    FrameLog frames;
    PalluxClient client;
};

}  // namespace ostra::client
