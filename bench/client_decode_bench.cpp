// Decoding a frame beside copying the same payload bytes once, in the same run: the decode
// should cost at most three copies. Each benchmark's time is the decode; its counters give the
// copy of the same bytes and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchDecoder.h"
#include "bench/BenchFrames.h"

namespace {

using Clock = std::chrono::steady_clock;

void DecodeBesideCopy(benchmark::State& state, const std::vector<char>& payload) {
    constexpr int kBatch = 16;
    std::unique_ptr<BenchDecoder> core(new BenchDecoder());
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

// The same decode as a frame of a stream meets it: the thread wakes after an idle
// millisecond, receives the payload (here: copies it into its receive buffer) and decodes it
// into the record it last filled a frame ago. On this machine (a virtual one) a core's caches
// hold little of a thread's data after such a wait, so this is the decode that the paced
// latency benchmarks see. Its time is the mean; the counters give the median and the 99th
// percentile.
void DecodeAfterIdle(benchmark::State& state, const std::vector<char>& payload) {
    std::unique_ptr<BenchDecoder> core(new BenchDecoder());
    std::unique_ptr<sDatagram> received(new sDatagram());
    const int bytes = static_cast<int>(payload.size());
    if (core->DecodeFrame(payload.data(), bytes, core->Frame()) == 1) {
        state.SkipWithError("the payload does not decode");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::memcpy(received->payload, payload.data(), payload.size());
        benchmark::ClobberMemory();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(core->DecodeFrame(received->payload, bytes, core->Frame()));
        const auto t1 = Clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        state.SetIterationTime(times.back());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["bytes"] = bytes;
    state.counters["median_ns"] = median * 1e9;
    state.counters["p99_ns"] = times[times.size() * 99 / 100] * 1e9;
}

void DecodeSmallFrame(benchmark::State& state) {
    DecodeBesideCopy(state, benchframes::SmallFrame());
}
void DecodeFullSkeletonFrame(benchmark::State& state) {
    DecodeBesideCopy(state, benchframes::FullSkeletonFrame());
}
void DecodeLargestRigidBodyFrame(benchmark::State& state) {
    DecodeBesideCopy(state, benchframes::LargestRigidBodyFrame());
}

}  // namespace

void DecodeAfterIdleSmallFrame(benchmark::State& state) {
    DecodeAfterIdle(state, benchframes::SmallFrame());
}
void DecodeAfterIdleFullSkeletonFrame(benchmark::State& state) {
    DecodeAfterIdle(state, benchframes::FullSkeletonFrame());
}
void DecodeAfterIdleLargestRigidBodyFrame(benchmark::State& state) {
    DecodeAfterIdle(state, benchframes::LargestRigidBodyFrame());
}

BENCHMARK(DecodeSmallFrame)->UseManualTime();
BENCHMARK(DecodeFullSkeletonFrame)->UseManualTime();
BENCHMARK(DecodeLargestRigidBodyFrame)->UseManualTime();
// A thousand idle milliseconds each.
BENCHMARK(DecodeAfterIdleSmallFrame)->UseManualTime()->Iterations(1000);
BENCHMARK(DecodeAfterIdleFullSkeletonFrame)->UseManualTime()->Iterations(1000);
BENCHMARK(DecodeAfterIdleLargestRigidBodyFrame)->UseManualTime()->Iterations(1000);
