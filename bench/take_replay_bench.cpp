// How closely a replay keeps to the recorded times: a 10 s take of 1000 frames, recorded at
// uneven intervals (8 and 12 ms in turn, and a 50 ms pause every second), served by the
// simulator by unicast to a client of our own, which stamps each arrival. A frame's offset is
// its arrival less its recorded time; its deviation, how far that offset lies from the median
// offset of all frames (the replay's start is not known to a client): the median and the
// largest deviation are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sockets.h"
#include "tools/pallux-sim/SimServer.h"
#include "tools/take/TakeWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 1000;

uint64_t RecordedMicros(int i) {
    return static_cast<uint64_t>(i / 2) * 20000 + (i % 2) * 8000 +
           static_cast<uint64_t>(i / 100) * 50000;
}

void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The take: a 2.3 identity, an empty model, frames numbered by their index.
bool WriteTake(const std::string& path) {
    ostra::take::TakeWriter w;
    std::string error;
    std::remove(path.c_str());
    if (!w.Create(path, error))
        return false;
    std::vector<unsigned char> identity(256, 0);
    std::memcpy(identity.data(), "Halden", 6);
    const unsigned char versions[8] = {3, 1, 0, 0, 2, 3, 0, 0};
    identity.insert(identity.end(), versions, versions + 8);
    w.Append(ostra::take::RecordKind::Identity, 0, identity.data(), identity.size());
    const unsigned char models[4] = {0, 0, 0, 0};
    w.Append(ostra::take::RecordKind::Models, 0, models, sizeof models);
    for (int i = 0; i < kFrames; ++i) {
        std::vector<unsigned char> d = {7, 0, 40, 0};
        Put32(d, static_cast<uint32_t>(i));
        for (int k = 0; k < 9; ++k)
            Put32(d, 0);
        w.Append(ostra::take::RecordKind::Datagram, 1000 + RecordedMicros(i), d.data(), d.size());
    }
    return w.Close(error);
}

void ReplayTiming(benchmark::State& state) {
    const std::string path = "/tmp/pallux-bench-replay-" +
                             std::to_string(Clock::now().time_since_epoch().count()) + ".plxtake";
    if (!WriteTake(path)) {
        state.SkipWithError("the take could not be written");
        return;
    }
    ostra::sim::SimOptions options;
    options.commandPort = 0;
    options.dataPort = 0;
    options.unicast = true;
    options.quiet = true;
    options.replay = path;
    for (auto _ : state) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        const SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in self = {};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = inet_addr("127.0.0.1");
        ostra::net::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self);
        ostra::sim::SimServer server(options);
        if (!server.Start()) {
            state.SkipWithError(server.Error().c_str());
            break;
        }
        std::vector<int64_t> arrival(kFrames, -1);
        std::thread receiver([&] {
            std::vector<char> buffer(70000);
            for (;;) {
                const int n = ostra::net::recvfrom(s, buffer.data(), 70000, 0, nullptr, nullptr);
                if (n <= 0)
                    return;
                const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now().time_since_epoch())
                                        .count();
                if (n >= 8 && buffer[0] == 7) {
                    int32_t number;
                    std::memcpy(&number, buffer.data() + 4, 4);
                    if (number >= 0 && number < kFrames)
                        arrival[static_cast<size_t>(number)] = now;
                }
            }
        });
        // The ping makes this socket a client the replay streams to.
        std::vector<char> ping(268, 0);
        ping[2] = 8;
        ping[3] = 1;
        sockaddr_in to = self;
        to.sin_port = htons(server.CommandPort());
        ostra::net::sendto(s, ping.data(), static_cast<int>(ping.size()), 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to);
        server.Wait(15.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ostra::net::shutdown(s, SD_BOTH);
        receiver.join();
        server.Stop();
        closesocket(s);
        WSACleanup();

        std::vector<double> offsets;
        for (int i = 0; i < kFrames; ++i) {
            if (arrival[static_cast<size_t>(i)] >= 0)
                offsets.push_back(static_cast<double>(arrival[static_cast<size_t>(i)]) -
                                  static_cast<double>(RecordedMicros(i)));
        }
        std::vector<double> sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        const double reference = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
        std::vector<double> deviation;
        for (double o : offsets)
            deviation.push_back(std::fabs(o - reference));
        std::sort(deviation.begin(), deviation.end());
        const double median = deviation.empty() ? 0.0 : deviation[deviation.size() / 2];
        const double largest = deviation.empty() ? 0.0 : deviation.back();
        state.SetIterationTime(static_cast<double>(RecordedMicros(kFrames - 1)) * 1e-6);
        state.counters["frames"] = static_cast<double>(deviation.size());
        state.counters["median_deviation_us"] = median;
        state.counters["largest_deviation_us"] = largest;
        std::printf(
            "replay timing: %zu frames over 10 s, deviation from the recorded times: "
            "median %.0f us, largest %.0f us\n",
            deviation.size(), median, largest);
    }
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(ReplayTiming)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
