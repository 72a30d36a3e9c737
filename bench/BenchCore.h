// An engine for the client benchmarks whose decoders read protocol 2.3, as after a 2.3
// server's ping reply, with its stream frame record open to the benchmark.
#pragma once

#include "client/ClientCore.h"

class BenchCore : public ClientCore {
public:
    BenchCore() {
        serverDescription.protocolVer[0] = 2;
        serverDescription.protocolVer[1] = 3;
        versionKnown_ = true;
    }
    sFrameOfMocapData* Frame() { return &streamFrame; }
};
