// The client's decoders under protocol 2.3, as after a 2.3 server's ping reply, with their
// frame record open to the benchmark.
#pragma once

#include "tests/client/TestDecoder.h"

class BenchDecoder : public ostra::client::TestDecoder {
public:
    BenchDecoder() { SetProtocol(2, 3); }
    sFrameOfMocapData* Frame() { return &Stream(); }
};
