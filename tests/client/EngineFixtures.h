// Fixtures of the engine tests: a fake server made of UDP peers that answers by table, and a
// collector of the frames that reach the data callback.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/PalluxClient.h"
#include "net/TestWire.h"
#include "net/TraceLog.h"
#include "net/UdpPeer.h"

namespace ostra::client {

using nettest::Bytes;
using nettest::Received;
using nettest::UdpPeer;

constexpr uint8_t kServerVersion[4] = {1, 2, 3, 4};

// A server on 127.0.0.1 (or the address given): `command` is its command socket, `stream`
// a second socket whose port is the server's data port. Requests are answered through the
// handler table; the client's endpoint is learnt from its ping, from a socket of this process
// only.
class FakeServer {
public:
    using Handler = std::function<void(const Received&, UdpPeer&)>;

    explicit FakeServer(const std::string& address = "127.0.0.1", uint16_t commandPort = 0);

    // Answers every PLX_PING with a PLX_PING_REPLY of this protocol version.
    void AnswerPings(uint8_t major, uint8_t minor, const std::string& app = "Halden");
    // Answers requests of `command` with this datagram.
    void Answer(uint16_t command, const Bytes& reply);
    void On(uint16_t command, Handler handler);

    bool WaitForClient(int timeoutMs = 2000);
    sockaddr_in Client() const;
    // Sends a datagram from the data port: to the group on dataPort, or to the client.
    bool Multicast(uint16_t dataPort, const Bytes& datagram);
    bool StreamToClient(const Bytes& datagram);
    // Datagrams received on the command socket with this command, in order.
    std::vector<Received> Requests(uint16_t command) const;
    // Pings from sockets of other processes: left out of Requests, and never the client.
    size_t ForeignPings() const;

private:
    void Handle(const Received& datagram, UdpPeer& peer);

    // Before the sockets: their threads use these from the start.
    mutable std::mutex mutex_;
    std::condition_variable pinged_;
    std::map<uint16_t, Handler> handlers_;
    std::vector<Received> received_;
    bool hasClient_ = false;
    sockaddr_in client_ = {};
    size_t foreignPings_ = 0;

public:
    UdpPeer command;
    UdpPeer stream;
};

struct FrameSummary {
    int frameNumber;
    int rigidBodyCount;
    int skeletonCount;
    int firstSkeletonSegments;
    int labeledMarkerCount;
    sRigidBodySample firstBody;  // pointers not to be followed
    int firstBodyMarkerValueA;   // -1 when absent
    unsigned int timecode;
};

// Receives the data callback and keeps a summary of each frame.
class FrameLog {
public:
    static void Callback(sFrameOfMocapData* frame, void* user);
    bool WaitForFrames(size_t count, int timeoutMs);
    std::vector<FrameSummary> Frames() const;
    size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::vector<FrameSummary> frames_;
};

FrameSummary Summarize(const sFrameOfMocapData& frame);

// A frame of `bodies` rigid bodies (3 markers each) and, from 2.1, one skeleton.
Bytes TestFrame(int number, int major, int minor, int bodies = 2);

// One client against a fake server on loopback, with traces and frames collected. Members
// go in reverse order: the client (and its threads) first.
struct Session {
    explicit Session(int mode);
    // Initialize with 127.0.0.1 for both addresses, the server's command port and a free data
    // port; the result of Initialize.
    int Start();

    nettest::TraceLog traces{4};
    FakeServer server;
    FrameLog frames;
    uint16_t dataPort;
    PalluxClient client;
    char local[16] = "127.0.0.1";
    char serverAddress[16] = "127.0.0.1";
};

// Polls `condition` every 5 ms until it holds or timeoutMs have passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
// Waits until the client's server description says connected.
bool WaitConnected(PalluxClient& client, int timeoutMs = 2000);

// Milliseconds that fn takes.
long long ElapsedMs(const std::function<void()>& fn);

}  // namespace ostra::client
