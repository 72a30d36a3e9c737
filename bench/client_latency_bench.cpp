// The time from a server's send to the client's data callback as a stream arrives: frames at
// 1,000 or 120 a second, each receiver idle between two of them. In every period the same
// datagram goes, a third of a period apart, to three receivers on the same loopback path:
//   - a bare blocking receive (the reference),
//   - a bare receive followed by a decode into a record of its own (where the time goes:
//     receive, then decode, under the same stream conditions),
//   - the engine itself, stamped in its data callback.
// Each benchmark's time is the engine's median; its counters give the medians and 99th
// percentiles of all three and the ratios to the bare receive, and the CPU time each receiving
// thread spent per frame (engine against bare, in the same run), with the locks and heap
// allocations of the engine's listener per frame. The tight-loop decode figures
// are in client_decode_bench.cpp.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchDecoder.h"
#include "bench/BenchFrames.h"
#include "bench/ThreadCounts.h"
#include "client/PalluxClient.h"
#include "platform/Sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kGroup = "239.255.42.99";
constexpr int kWarmupFrames = 50;  // the engine's first frames make its arrays

// OSTRA_BENCH_CPUS="sender,bare,decoding,engine" places each side of the run on a CPU of its
// own, so that no receiver finds its caches emptied by another; unset, threads go where the
// system puts them (within the process's taskset).
int CpuFor(int role) {
    const char* list = std::getenv("OSTRA_BENCH_CPUS");
    for (int i = 0; list != nullptr && *list != '\0'; ++i) {
        char* next;
        const long cpu = std::strtol(list, &next, 10);
        if (next == list)
            break;
        if (i == role)
            return static_cast<int>(cpu);
        list = *next == ',' ? next + 1 : next;
    }
    return -1;
}

// Moves the calling thread to the CPU of `role`, if one is given.
void PinTo(int role) {
    const int cpu = CpuFor(role);
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

enum Role { kSender, kBare, kDecoding, kEngine };

// The calling thread's CPU time.
int64_t ThreadCpuNow() {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

sockaddr_in At(const char* address, uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr(address);
    return a;
}

// A UDP socket bound to 127.0.0.1, or to the group for a group receiver (Linux hands group
// traffic to no socket bound to a unicast address), on a free port. Its multicast sends leave
// through loopback.
struct Socket {
    explicit Socket(bool groupReceiver = false) {
        s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a = At(groupReceiver ? kGroup : "127.0.0.1", 0);
        int length = sizeof a;
        ostra::net::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        in_addr self;
        self.s_addr = inet_addr("127.0.0.1");
        ostra::net::setsockopt(s, ostra::net::SocketOption::MulticastInterface,
                               reinterpret_cast<const char*>(&self), sizeof self);
        if (groupReceiver) {
            ip_mreq membership = {};
            membership.imr_multiaddr.s_addr = inet_addr(kGroup);
            membership.imr_interface = self;
            ostra::net::setsockopt(s, ostra::net::SocketOption::AddMembership,
                                   reinterpret_cast<const char*>(&membership), sizeof membership);
        }
    }
    ~Socket() {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void Send(const sockaddr_in& to, const std::vector<char>& bytes) const {
        ostra::net::sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    SOCKET s;
    uint16_t port;
};

// A free port for the engine's data socket: the group receivers of the run sit on others.
uint16_t FreePort() {
    Socket probe;
    return probe.port;
}

// Answers the client's ping as a 2.3 server, from its command socket.
struct PingAnswerer {
    PingAnswerer() : thread([this] { Run(); }) {}
    ~PingAnswerer() {
        ostra::net::shutdown(command.s, SD_BOTH);
        thread.join();
    }
    void Run() {
        std::vector<char> buffer(70000);
        for (;;) {
            sockaddr_in from = {};
            int length = sizeof from;
            const int n = ostra::net::recvfrom(command.s, buffer.data(), 70000, 0,
                                               reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                return;
            if (n >= 4 && buffer[0] == 0 && buffer[1] == 0) {
                std::vector<char> identity(264, 0);
                std::memcpy(identity.data(), "BenchServer", 11);
                const char version[8] = {1, 0, 0, 0, 2, 3, 0, 0};
                std::memcpy(identity.data() + 256, version, 8);
                client = from;
                pinged = true;
                command.Send(from, benchframes::EncodeDatagram(1, identity));
            }
        }
    }
    Socket command;
    std::atomic<bool> pinged{false};
    sockaddr_in client = {};
    std::thread thread;
};

// Times per frame number, written by one receiver thread and read once the run is over.
class Stamps {
public:
    explicit Stamps(int frames) : count_(frames), at_(new std::atomic<int64_t>[frames]) {
        for (int i = 0; i < frames; ++i)
            at_[i].store(0, std::memory_order_relaxed);
    }
    void Put(int32_t frame, int64_t ns) {
        if (frame >= 0 && frame < count_)
            at_[frame].store(ns, std::memory_order_relaxed);
    }
    int64_t Get(int frame) const { return at_[frame].load(std::memory_order_relaxed); }

private:
    int count_;
    std::unique_ptr<std::atomic<int64_t>[]> at_;
};

int32_t FrameNumberOf(const char* datagram) {
    int32_t n;
    std::memcpy(&n, datagram + 4, 4);
    return n;
}

// A thread blocked in recvfrom on a socket like the engine's, with a buffer like the engine's:
// it stamps each arrival and, with a decoder, the end of the frame's decode as well.
class PlainReceiver {
public:
    PlainReceiver(bool multicast, int frames, bool decode)
        : role_(decode ? kDecoding : kBare),
          socket(multicast),
          received(frames),
          decoded(frames),
          cpu(frames),
          packet_(new sDatagram()),
          core_(decode ? new BenchDecoder() : nullptr),
          thread_([this] { Run(); }) {}
    ~PlainReceiver() {
        ostra::net::shutdown(socket.s, SD_BOTH);
        thread_.join();
    }

private:
    Role role_;

public:
    Socket socket;
    Stamps received;
    Stamps decoded;
    Stamps cpu;  // the thread's CPU time as each frame arrived

private:
    void Run() {
        PinTo(role_);
        char* buffer = reinterpret_cast<char*>(packet_.get());
        for (;;) {
            sockaddr_in from = {};
            int length = sizeof from;
            const int n = ostra::net::recvfrom(socket.s, buffer, sizeof(sDatagram), 0,
                                               reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                return;
            const int64_t arrived = Now();
            const int32_t frame = n >= 8 ? FrameNumberOf(buffer) : -1;
            received.Put(frame, arrived);
            cpu.Put(frame, ThreadCpuNow());
            if (core_ != nullptr &&
                core_->DecodeFrame(packet_->payload, n - 4, core_->Frame()) != 1) {
                decoded.Put(core_->Frame()->frameNumber, Now());
            }
        }
    }
    std::unique_ptr<sDatagram> packet_;
    std::unique_ptr<BenchDecoder> core_;
    std::thread thread_;
};

// What the engine's data callback stamps: the arrival, its listener's CPU time, and the locks
// and allocations that thread has made so far.
struct EngineStamps {
    explicit EngineStamps(int frames)
        : arrival(frames), cpu(frames), locks(frames), allocations(frames) {}
    Stamps arrival;
    Stamps cpu;
    Stamps locks;
    Stamps allocations;
};

void OnFrame(sFrameOfMocapData* frame, void* user) {
    EngineStamps& s = *static_cast<EngineStamps*>(user);
    s.arrival.Put(frame->frameNumber, Now());
    s.cpu.Put(frame->frameNumber, ThreadCpuNow());
    const benchcounts::Counts counts = benchcounts::ThisThread();
    s.locks.Put(frame->frameNumber, static_cast<int64_t>(counts.locks));
    s.allocations.Put(frame->frameNumber, static_cast<int64_t>(counts.allocations));
}

// A count per frame (CPU nanoseconds, locks, allocations) between the first measured frame and
// the last one stamped.
double PerFrame(const Stamps& cpu, int frames) {
    int first = kWarmupFrames, last = frames - 1;
    while (first < frames && cpu.Get(first) == 0)
        ++first;
    while (last > first && cpu.Get(last) == 0)
        --last;
    return last > first ? static_cast<double>(cpu.Get(last) - cpu.Get(first)) / (last - first)
                        : 0.0;
}

struct Spread {
    double median = 0.0;
    double p99 = 0.0;
};

Spread SpreadOf(std::vector<int64_t> v) {
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = static_cast<double>(v[v.size() / 2]) / 1000.0;
    s.p99 = static_cast<double>(v[std::min(v.size() - 1, v.size() * 99 / 100)]) / 1000.0;
    return s;
}

// Intervals from `from` to `to` for every measured frame that both have; `lost` counts the
// frames `to` lacks.
std::vector<int64_t> Between(const Stamps& from, const Stamps& to, int frames, int* lost) {
    std::vector<int64_t> v;
    for (int i = kWarmupFrames; i < frames; ++i) {
        const int64_t a = from.Get(i), b = to.Get(i);
        if (a > 0 && b > 0)
            v.push_back(b - a);
        else if (lost != nullptr)
            ++*lost;
    }
    return v;
}

void Report(benchmark::State& state, const char* name, const Spread& s) {
    state.counters[std::string(name) + "_med_us"] = s.median;
    state.counters[std::string(name) + "_p99_us"] = s.p99;
}

void PacedLatency(benchmark::State& state, const std::vector<char>& payload, int framesPerSecond,
                  int frames, bool unicast) {
    PalluxHelper::UserVerbosityLevel = 0;
    PingAnswerer server;
    Socket stream;  // the server's data port
    PlainReceiver bare(!unicast, frames, false);
    PlainReceiver decoding(!unicast, frames, true);
    EngineStamps engineStamps(frames);
    Stamps& engineArrival = engineStamps.arrival;

    const uint16_t dataPort = FreePort();
    PalluxClient client(unicast ? 1 : 0);
    client.SetDataCallback(OnFrame, &engineStamps);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    PinTo(kEngine);  // the engine's listeners start on the CPU they inherit
    const int started = client.Initialize(local, address, server.command.port, dataPort);
    PinTo(kSender);
    if (started != 0 || !server.pinged) {
        state.SkipWithError("the client did not start");
        return;
    }
    const char* host = unicast ? "127.0.0.1" : kGroup;
    const sockaddr_in to[3] = {At(host, bare.socket.port), At(host, decoding.socket.port),
                               unicast ? server.client : At(kGroup, dataPort)};
    std::vector<char> datagram[3];
    for (auto& d : datagram)
        d = benchframes::EncodeDatagram(7, payload);
    Stamps sent[3] = {Stamps(frames), Stamps(frames), Stamps(frames)};

    const auto period = std::chrono::nanoseconds(1000000000 / framesPerSecond);
    for (auto _ : state) {
        const auto start = Clock::now() + std::chrono::milliseconds(5);
        for (int i = 0; i < frames; ++i) {
            for (int r = 0; r < 3; ++r) {
                std::this_thread::sleep_until(start + i * period + r * period / 3);
                std::memcpy(datagram[r].data() + 4, &i, 4);
                sent[r].Put(i, Now());
                stream.Send(to[r], datagram[r]);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int lost = 0;
        const Spread plain = SpreadOf(Between(sent[0], bare.received, frames, &lost));
        const Spread received = SpreadOf(Between(sent[1], decoding.received, frames, &lost));
        const Spread decode =
            SpreadOf(Between(decoding.received, decoding.decoded, frames, nullptr));
        const Spread engine = SpreadOf(Between(sent[2], engineArrival, frames, &lost));
        state.SetIterationTime(engine.median * 1e-6);
        Report(state, "engine", engine);
        Report(state, "bare", plain);
        Report(state, "recv", received);
        Report(state, "decode", decode);
        state.counters["med_ratio"] = plain.median > 0 ? engine.median / plain.median : 0.0;
        state.counters["p99_ratio"] = plain.p99 > 0 ? engine.p99 / plain.p99 : 0.0;
        state.counters["lost"] = lost;
        const double engineCpu = PerFrame(engineStamps.cpu, frames);
        const double bareCpu = PerFrame(bare.cpu, frames);
        state.counters["engine_cpu_ns"] = engineCpu;
        state.counters["bare_cpu_ns"] = bareCpu;
        state.counters["cpu_ratio"] = bareCpu > 0 ? engineCpu / bareCpu : 0.0;
        // On the engine's listener, from one delivered frame to the next: the data callback's
        // way through the client (its rotation-sense meter included).
        state.counters["locks_per_frame"] = PerFrame(engineStamps.locks, frames);
        state.counters["allocs_per_frame"] = PerFrame(engineStamps.allocations, frames);
    }
    client.Uninitialize();
}

struct Shape {
    const char* name;
    std::vector<char> (*payload)();
};

// Registered by hand for readable names: shape, pace, transport.
const bool kRegistered = [] {
    const Shape shapes[] = {{"Small", benchframes::SmallFrame},
                            {"FullSkeleton", benchframes::FullSkeletonFrame},
                            {"RigidBody620", benchframes::LargestRigidBodyFrame}};
    for (const Shape& shape : shapes) {
        for (const int fps : {1000, 120}) {
            const int frames = fps == 1000 ? 2000 : 600;
            for (const bool unicast : {true, false}) {
                const std::string name = std::string("PacedLatency/") + shape.name + "/" +
                                         std::to_string(fps) + "Hz/" +
                                         (unicast ? "Unicast" : "Multicast");
                const auto make = shape.payload;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& state) {
                                                 PacedLatency(state, make(), fps, frames, unicast);
                                             })
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

}  // namespace
