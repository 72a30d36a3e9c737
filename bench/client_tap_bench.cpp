// What the raw tap costs the data path: one stream datagram handled by the engine (source
// check, decode, data callback) without a tap, beside the same with a tap that does nothing,
// alternating in the same run. Without a tap the path should cost what it did before: the tap
// is one relaxed load when unset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchFrames.h"
#include "client/ClientCore.h"
#include "helpers/PalluxHelper.h"

namespace {

using namespace benchframes;
using Clock = std::chrono::steady_clock;

// An engine connected to a 2.3 server on 127.0.0.1, handed datagrams without sockets.
// It needs the engine's inside: the datagram goes in where the data listener hands it on.
class TapCore : public ClientCore {
public:
    TapCore() {
        from_.sin_family = AF_INET;
        from_.sin_addr = IPv4(127, 0, 0, 1);
        from_.sin_port = htons(1510);
        // As after the server's ping reply: its address, version 2.3, connected.
        session_.Begin(from_.sin_addr, 1510);
        sPeerIdentity server = {};
        server.protocolVersion[0] = 2;
        server.protocolVersion[1] = 3;
        session_.AcceptPingReply(from_, server);
        sServerDescription known;
        session_.Connect(&known);
        from_.sin_port = htons(1511);
    }
    void Load(const std::vector<char>& datagram) {
        std::memcpy(&packet_, datagram.data(), datagram.size());
        bytes_ = static_cast<int>(datagram.size());
    }
    void Handle() { HandleData(packet_, bytes_, from_); }

private:
    sDatagram packet_;
    sockaddr_in from_ = {};
    int bytes_ = 0;
};

void OnFrame(sFrameOfMocapData*, void* user) {
    ++*static_cast<long*>(user);
}
void OnDatagram(const char*, int bytes, void* user) {
    *static_cast<long*>(user) += bytes > 0;
}

double MedianNs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Handles `count` datagrams: ns per datagram.
double Batch(TapCore& core, int count) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
        core.Handle();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
}

void StreamDatagramWithAndWithoutTap(benchmark::State& state) {
    PalluxHelper::UserVerbosityLevel = 0;
    std::unique_ptr<TapCore> plain(new TapCore), tapped(new TapCore);
    long frames = 0, taps = 0;
    plain->SetDataCallback(OnFrame, &frames);
    tapped->SetDataCallback(OnFrame, &frames);
    tapped->SetRawCallback(OnDatagram, &taps);
    const std::vector<char> frame = EncodeDatagram(7, SmallFrame());
    plain->Load(frame);
    tapped->Load(frame);
    std::vector<double> without, with;
    for (auto _ : state) {
        // Alternate small batches, so both see the same state of the machine.
        for (int round = 0; round < 400; ++round) {
            without.push_back(Batch(*plain, 50));
            with.push_back(Batch(*tapped, 50));
        }
        state.SetIterationTime(MedianNs(without) * 1e-9);
    }
    const double a = MedianNs(without), b = MedianNs(with);
    state.counters["untapped_ns"] = a;
    state.counters["tapped_ns"] = b;
    state.counters["tapped_per_untapped"] = a > 0 ? b / a : 0.0;
    benchmark::DoNotOptimize(frames + taps);
}

}  // namespace

BENCHMARK(StreamDatagramWithAndWithoutTap)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kNanosecond);
