// A simulated capture server on loopback, on free ports, for the end-to-end tests.
#pragma once

#include <memory>

#include "tools/pallux-sim/SimServer.h"

namespace ostra::client {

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
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

}  // namespace ostra::client
