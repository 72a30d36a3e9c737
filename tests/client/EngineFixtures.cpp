/*
 * Plays the server's side of an engine test and collects what the client delivers. A datagram on
 * the command socket is recorded under a mutex and then passed to the handler registered for its
 * command, while stream data leaves through a second socket. The client's address is known only
 * after its ping, so unicast streaming has to wait for that. Frames come back through the data
 * callback as summaries, and the test thread waits on a condition variable or polls until enough
 * has arrived.
 */
#include "EngineFixtures.h"

#include <thread>

#include "net/OwnSockets.h"

namespace ostra::client {

// Port 0 lets the system choose a free port, so tests running side by side do not collide; the
// chosen one is read back with Port().
FakeServer::FakeServer(const std::string& address, uint16_t commandPort)
    : command(address, commandPort, [this](const Received& d, UdpPeer& p) { Handle(d, p); }),
      stream(address, 0) {
    stream.SetMulticastInterface();
}

void FakeServer::AnswerPings(uint8_t major, uint8_t minor, const std::string& app) {
    const uint8_t protocol[4] = {major, minor, 0, 0};
    Answer(testwire::kPing,
           testwire::PeerDatagram(testwire::kPingReply, app, kServerVersion, protocol));
}

void FakeServer::Answer(uint16_t commandId, const Bytes& reply) {
    // The lambda owns a copy of the reply, since it runs long after the caller's datagram may be
    // gone. It answers from the command socket, to whoever asked.
    On(commandId, [reply](const Received& d, UdpPeer& p) { p.SendTo(d.from, reply); });
}

void FakeServer::On(uint16_t commandId, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any earlier handler. An empty one silences the command: Handle still records the
    // request but sends nothing.
    handlers_[commandId] = std::move(handler);
}

void FakeServer::Handle(const Received& datagram, UdpPeer& peer) {
    // A ping of another test's client, still pinging a port that was its server's, would
    // take the place of this test's client and add to its counts.
    if (datagram.Command() == testwire::kPing && !nettest::SentByThisProcess(datagram.from)) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++foreignPings_;
        return;
    }
    // The handler is copied under the lock and called after its release. The mutex is not
    // recursive, so a handler that called On, Client or Requests would deadlock otherwise, and On
    // may replace the table entry while the copy runs.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the handler runs, so a test that has received the reply will find its
        // request in Requests.
        received_.push_back(datagram);
        if (datagram.Command() == testwire::kPing) {
            // The latest ping wins, so a client that comes back on another port is followed there.
            client_ = datagram.from;
            hasClient_ = true;
            pinged_.notify_all();
        }
        auto it = handlers_.find(datagram.Command());
        if (it != handlers_.end())
            handler = it->second;
    }
    if (handler)
        handler(datagram, peer);
}

bool FakeServer::WaitForClient(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // hasClient_ is never reset: after the first ping this returns at once, even if that client
    // has since gone.
    return pinged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return hasClient_; });
}

sockaddr_in FakeServer::Client() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // All zero until a ping has been taken, so wait for the client before streaming to it.
    return client_;
}

bool FakeServer::Multicast(uint16_t dataPort, const Bytes& datagram) {
    return stream.SendTo("239.255.42.99", dataPort, datagram);
}

bool FakeServer::StreamToClient(const Bytes& datagram) {
    return stream.SendTo(Client(), datagram);
}

size_t FakeServer::ForeignPings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return foreignPings_;
}

std::vector<Received> FakeServer::Requests(uint16_t commandId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Received> out;
    for (const Received& d : received_) {
        if (d.Command() == commandId)
            out.push_back(d);
    }
    return out;
}

FrameSummary Summarize(const sFrameOfMocapData& frame) {
    FrameSummary s = {};
    s.frameNumber = frame.frameNumber;
    s.rigidBodyCount = frame.rigidBodyCount;
    s.skeletonCount = frame.skeletonCount;
    // The array is read only when the count allows it. 0 can mean no skeleton or an empty one;
    // skeletonCount tells them apart.
    s.firstSkeletonSegments = frame.skeletonCount > 0 ? frame.skeletons[0].rigidBodyCount : 0;
    s.labeledMarkerCount = frame.labeledMarkerCount;
    s.timecode = frame.timecode;
    s.firstBodyMarkerValueA = -1;
    if (frame.rigidBodyCount > 0) {
        s.firstBody = frame.rigidBodies[0];
        // The marker value is fetched here, while the frame is still valid, because the copied
        // body keeps only pointers into it.
        if (s.firstBody.markerCount > 0 && s.firstBody.markerValuesA != nullptr) {
            s.firstBodyMarkerValueA = static_cast<int>(s.firstBody.markerValuesA[0]);
        }
    }
    return s;
}

void FrameLog::Callback(sFrameOfMocapData* frame, void* user) {
    FrameLog* log = static_cast<FrameLog*>(user);
    // Summarised before locking, so the lock covers just the append and the frame pointer is not
    // kept after the callback.
    const FrameSummary s = Summarize(*frame);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->frames_.push_back(s);
    log->added_.notify_all();
}

bool FrameLog::WaitForFrames(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return added_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return frames_.size() >= count; });
}

std::vector<FrameSummary> FrameLog::Frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

size_t FrameLog::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
}

Bytes TestFrame(int number, int major, int minor, int bodies) {
    testwire::Frame f;
    f.number = number;
    for (int i = 0; i < bodies; ++i) {
        // Bodies differ so that they can be told apart: the first starts with 1 and 1.5, the
        // second with 2 and 3.0.
        f.bodies.push_back({i + 1, 1.5f * float(i + 1), 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 3});
    }
    // Added for every version; the version passed to FramePayload decides whether it is written.
    // The 21 segments are identical.
    f.skeletons.push_back(std::vector<testwire::Body>(
        21, testwire::Body{0x10001, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f, 1.0f, 0}));
    f.labeledMarkers = 4;
    f.timecode = 0x01020304;
    return testwire::Datagram(testwire::kFrameOfData, testwire::FramePayload(f, major, minor));
}

Session::Session(int mode) : dataPort(nettest::FreeUdpPort()), client(mode) {
    client.SetDataCallback(&FrameLog::Callback, &frames);
}

int Session::Start() {
    // The server is already listening, but it answers nothing until handlers are set, so set up
    // the ping reply before waiting for a connection.
    return client.Initialize(local, serverAddress, server.command.Port(), dataPort);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and a change during the last sleep still counts. A condition that blocks can overrun the
    // timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool WaitConnected(PalluxClient& client, int timeoutMs) {
    return WaitUntil(
        [&] {
            sServerDescription server = {};
            // Both parts are needed: the call must succeed and the description must also report a
            // connection.
            return client.GetServerDescription(&server) == 0 && server.connected == 1;
        },
        timeoutMs);
}

long long ElapsedMs(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    // Fractions are cut off, so 49.9 ms counts as 49.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace ostra::client
