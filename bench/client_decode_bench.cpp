// Decoding a frame beside copying the same payload bytes once, in the same run: the decode
// should cost at most three copies. Each benchmark's time is the decode; its counters give the
// copy of the same bytes and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "client/ClientCore.h"

namespace {

using Clock = std::chrono::steady_clock;

// An engine whose decoders read protocol 2.3, as after a 2.3 server's ping reply.
class BenchCore : public ClientCore {
public:
    BenchCore() {
        serverDescription.protocolVer[0] = 2;
        serverDescription.protocolVer[1] = 3;
    }
    sFrameOfMocapData* Frame() { return &streamFrame; }
};

// Payload bytes laid out as a 2.3 server sends them.
class Payload {
public:
    void I32(int32_t v) { Put(&v, 4); }
    void F32(float v) { Put(&v, 4); }
    void Body(int id, int markers) {
        I32(id);
        for (int i = 0; i < 7; ++i)
            F32(i == 6 ? 1.0f : 0.1f * float(i + id % 7));
        I32(markers);
        for (int m = 0; m < 3 * markers; ++m)
            F32(0.01f * float(m));
        for (int m = 0; m < 2 * markers; ++m)
            I32(m);  // per-marker values A and B
        I32(0);      // extra value
    }
    const std::vector<char>& Bytes() const { return bytes_; }

private:
    void Put(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        bytes_.insert(bytes_.end(), c, c + n);
    }
    std::vector<char> bytes_;
};

// bodies free rigid bodies of `markers` markers, `skeletons` skeletons of 21 markerless
// segments.
std::vector<char> FramePayload(int bodies, int markers, int skeletons) {
    Payload p;
    p.I32(1234);  // frame number
    p.I32(0);     // marker sets
    p.I32(0);     // loose markers
    p.I32(bodies);
    for (int i = 0; i < bodies; ++i)
        p.Body(i + 1, markers);
    p.I32(skeletons);
    for (int s = 0; s < skeletons; ++s) {
        p.I32(s + 1);
        p.I32(21);
        for (int b = 0; b < 21; ++b)
            p.Body(((s + 1) << 16) | (b + 1), 0);
    }
    p.I32(0);  // labeled markers
    for (int i = 0; i < 4; ++i)
        p.I32(0);  // trailer
    return p.Bytes();
}

void DecodeBesideCopy(benchmark::State& state, const std::vector<char>& payload) {
    constexpr int kBatch = 16;
    std::unique_ptr<BenchCore> core(new BenchCore());
    std::vector<char> copy(payload.size());
    const int bytes = static_cast<int>(payload.size());
    if (core->DecodeFrame(payload.data(), bytes, core->Frame()) == 1) {
        state.SkipWithError("the payload does not decode");
        return;
    }
    double decodeSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(core->DecodeFrame(payload.data(), bytes, core->Frame()));
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(copy.data(), payload.data(), payload.size());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        const double decode = std::chrono::duration<double>(t1 - t0).count() / kBatch;
        decodeSeconds += decode;
        copySeconds += std::chrono::duration<double>(t2 - t1).count() / kBatch;
        state.SetIterationTime(decode);
    }
    state.counters["bytes"] = bytes;
    state.counters["decode_ns"] =
        benchmark::Counter(decodeSeconds * 1e9, benchmark::Counter::kAvgIterations);
    state.counters["copy_ns"] =
        benchmark::Counter(copySeconds * 1e9, benchmark::Counter::kAvgIterations);
    state.counters["decode_per_copy"] = copySeconds > 0.0 ? decodeSeconds / copySeconds : 0.0;
}

// One 21-segment skeleton and 10 rigid bodies of 3 markers.
void DecodeSmallFrame(benchmark::State& state) {
    DecodeBesideCopy(state, FramePayload(10, 3, 1));
}
// 47 skeletons of 21 segments: 987 segments, as many as the pose table holds.
void DecodeFullSkeletonFrame(benchmark::State& state) {
    DecodeBesideCopy(state, FramePayload(0, 0, 47));
}
// 600 rigid bodies of 3 markers: the largest rigid-body frame one datagram carries.
void DecodeLargestRigidBodyFrame(benchmark::State& state) {
    DecodeBesideCopy(state, FramePayload(600, 3, 0));
}

}  // namespace

BENCHMARK(DecodeSmallFrame)->UseManualTime();
BENCHMARK(DecodeFullSkeletonFrame)->UseManualTime();
BENCHMARK(DecodeLargestRigidBodyFrame)->UseManualTime();
