// The time from a server's send to the client's data callback, beside a bare UDP receive of the
// same datagrams over the same loopback path, measured in the same run: the engine should add
// at most a quarter to the bare receive's median. One datagram is in flight at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/SmallFrame.h"
#include "client/PalluxClient.h"
#include "platform/Sockets.h"

namespace {

using namespace benchframes;
using Clock = std::chrono::steady_clock;

constexpr int kSamples = 4000;
const char* const kGroup = "239.255.42.99";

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
        this->port = ntohs(a.sin_port);
        in_addr self;
        self.s_addr = inet_addr("127.0.0.1");
        ostra::net::setsockopt(s, ostra::net::SocketOption::MulticastInterface,
                               reinterpret_cast<const char*>(&self), sizeof self);
    }
    ~Socket() { closesocket(s); }
    void Send(const sockaddr_in& to, const std::vector<char>& bytes) const {
        ostra::net::sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    SOCKET s;
    uint16_t port;
};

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
            if (n >= 4 && buffer[0] == 0) {
                std::vector<char> identity(264, 0);
                std::memcpy(identity.data(), "BenchServer", 11);
                const char version[8] = {1, 0, 0, 0, 2, 3, 0, 0};
                std::memcpy(identity.data() + 256, version, 8);
                command.Send(from, Datagram(1, identity));
                client = from;
                pinged = true;
            }
        }
    }
    Socket command;
    std::atomic<bool> pinged{false};
    sockaddr_in client = {};
    std::thread thread;
};

struct Arrival {
    std::atomic<int64_t> ns{0};
};

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void OnFrame(sFrameOfMocapData*, void* user) {
    static_cast<Arrival*>(user)->ns = Now();
}

// Sends one datagram and waits (spinning, at most 20 ms) for its arrival: the latency in ns,
// or -1 when it did not come.
int64_t OneTrip(const Socket& from, const sockaddr_in& to, const std::vector<char>& datagram,
                Arrival& arrival) {
    arrival.ns = 0;
    const int64_t sent = Now();
    from.Send(to, datagram);
    while (arrival.ns == 0) {
        if (Now() - sent > 20000000)
            return -1;
    }
    return arrival.ns - sent;
}

double Median(std::vector<int64_t> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return static_cast<double>(v[v.size() / 2]);
}

// A bare receiver: a thread blocked in recvfrom on a socket like the engine's, stamping each
// arrival.
struct BareReceiver {
    explicit BareReceiver(bool multicast) : socket(multicast), thread([this] { Run(); }) {
        if (multicast) {
            ip_mreq membership = {};
            membership.imr_multiaddr.s_addr = inet_addr(kGroup);
            membership.imr_interface.s_addr = inet_addr("127.0.0.1");
            ostra::net::setsockopt(socket.s, ostra::net::SocketOption::AddMembership,
                                   reinterpret_cast<const char*>(&membership), sizeof membership);
        }
    }
    ~BareReceiver() {
        ostra::net::shutdown(socket.s, SD_BOTH);
        thread.join();
    }
    void Run() {
        std::vector<char> buffer(100004);
        for (;;) {
            sockaddr_in from = {};
            int length = sizeof from;
            const int n = ostra::net::recvfrom(socket.s, buffer.data(), 100004, 0,
                                               reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                return;
            arrival.ns = Now();
        }
    }
    Socket socket;
    Arrival arrival;
    std::thread thread;
};

void LatencyBesideBareReceive(benchmark::State& state, bool unicast) {
    PalluxHelper::UserVerbosityLevel = 0;
    const std::vector<char> frame = SmallFrame();
    PingAnswerer server;
    Socket stream;  // the server's data port
    Arrival engineArrival;
    BareReceiver bare(!unicast);

    // The bare receiver is a plain socket on a free port, so the multicast frames for it go to
    // the group on that port; the engine's data port is another free one.
    Socket probe;
    const uint16_t dataPort = probe.port;
    closesocket(probe.s);
    probe.s = INVALID_SOCKET;
    PalluxClient client(unicast ? 1 : 0);
    client.SetDataCallback(OnFrame, &engineArrival);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    if (client.Initialize(local, address, server.command.port, dataPort) != 0 || !server.pinged) {
        state.SkipWithError("the client did not start");
        return;
    }
    const sockaddr_in toEngine = unicast ? server.client : At(kGroup, dataPort);
    const sockaddr_in toBare =
        unicast ? At("127.0.0.1", bare.socket.port) : At(kGroup, bare.socket.port);

    std::vector<int64_t> engine, plain;
    for (auto _ : state) {
        engine.clear();
        plain.clear();
        // Alternate one by one, so both see the same state of the machine.
        for (int i = 0; i < kSamples; ++i) {
            const int64_t b = OneTrip(stream, toBare, frame, bare.arrival);
            if (b > 0)
                plain.push_back(b);
            const int64_t e = OneTrip(stream, toEngine, frame, engineArrival);
            if (e > 0)
                engine.push_back(e);
        }
        state.SetIterationTime(Median(engine) * 1e-9);
    }
    client.Uninitialize();
    const double engineMedian = Median(engine);
    const double bareMedian = Median(plain);
    state.counters["engine_median_us"] = engineMedian / 1000.0;
    state.counters["bare_median_us"] = bareMedian / 1000.0;
    state.counters["engine_per_bare"] = bareMedian > 0 ? engineMedian / bareMedian : 0.0;
    state.counters["lost"] = static_cast<double>(2 * kSamples - engine.size() - plain.size());
}

void MulticastLatency(benchmark::State& state) {
    LatencyBesideBareReceive(state, false);
}
void UnicastLatency(benchmark::State& state) {
    LatencyBesideBareReceive(state, true);
}

}  // namespace

BENCHMARK(MulticastLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnicastLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
