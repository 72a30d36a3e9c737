/*
 * Runs the simulated server on two threads: one answers requests on the command port, the other
 * makes frames on a fixed schedule and streams them. Start validates the options, opens the
 * sockets and encodes the fixed replies before either thread exists; Stop wakes both, joins them
 * and only then closes the sockets. A frame goes from the scene through the fault stage, which may
 * turn it into no datagram or several, and then to the multicast group or the clients that pinged.
 * The threads share the stop and done flags and the fault tally under stateMutex, the client list
 * under clientsMutex and the prepared replies under servedMutex.
 */
#include "tools/pallux-sim/SimServer.h"

#include "tools/pallux-sim/SimServerImpl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "client/PalluxWire.h"
#include "platform/Sockets.h"
#include "tools/pallux-sim/FrameCounts.h"
#include "tools/pallux-sim/SimAccount.h"
#include "tools/pallux-sim/SimAddress.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimFaults.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/SimSocket.h"
#include "tools/pallux-sim/SimTexts.h"
#include "tools/pallux-sim/TakeReplay.h"

namespace ostra::sim {

using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxClients = 64;  // unicast destinations kept, the most recent ones

Version4 AppVersion(App app) {
    return app == App::Halden ? Version4{3, 1, 0, 0} : Version4{1, 7, 0, 0};
}
const char* AppNameOf(App app) {
    return app == App::Halden ? "Halden" : "Ostra";
}

std::string VersionText(Version4 v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) +
           "." + std::to_string(v.revision);
}

// The %g form drops needless zeros: 120.0 prints as 120 and 29.97 stays as it is.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Wire integers are little-endian, so bytes 0x34 0x12 give 0x1234. Reading byte by byte also works
// at any alignment.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

SimServer::SimServer(const SimOptions& options) : impl_(new Impl(options)) {}

// Destroying a thread object that is still joinable would end the process, so the threads must be
// joined before impl_ goes.
SimServer::~SimServer() {
    Stop();
}

// Stored without a lock, so it has to be in place before the threads exist.
void SimServer::SetLogSink(std::function<void(const std::string&)> sink) {
    impl_->log = std::move(sink);
}

bool SimServer::Start() {
    Impl& s = *impl_;
    // Stop does not clear this flag, so one object serves a single run; a Start that failed leaves
    // it unset.
    if (s.started) {
        s.error = "already started";
        return false;
    }
    if (!ValidateSimOptions(s.options, s.error)) {
        return false;
    }
    s.scene.reset(new SimScene(s.options));
    ParseDottedQuad(s.options.localAddress, s.localAddress);
    ParseDottedQuad(s.options.multicastAddress, s.groupAddress);

    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        s.error = "the socket library did not start";
        return false;
    }
    // Records that a WSACleanup is owed. From here on, each failure leaves through Shut, which
    // pays it.
    s.socketsStarted = true;
    if ((!s.options.account.empty() && !s.account.Open(s.options.account, s.error)) ||
        !s.OpenSockets()) {
        s.Shut();
        return false;
    }
    // A replayed take has its own preparation and its own stream loop, so this branch returns
    // before the replies below are built from the scene. The command loop is the same for both.
    if (!s.options.replay.empty()) {
        if (!s.StartReplay()) {
            s.Shut();
            return false;
        }
        s.started = true;
        // The threads hold a reference to the Impl, not to the SimServer, and Stop joins them
        // before the Impl is destroyed.
        s.commandThread = std::thread([&s] { s.CommandLoop(); });
        s.streamThread = std::thread([&s] { s.ReplayLoop(); });
        return true;
    }

    ProtocolVersion v = s.scene->Version();
    Version4 protocol{static_cast<uint8_t>(v.major), static_cast<uint8_t>(v.minor), 0, 0};
    // The ping reply and the model definition do not change during a simulated run, so they are
    // encoded once here and Answer only sends them.
    s.pingReply = MakeDatagram(
        PLX_PING_REPLY,
        EncodePeerIdentity(AppNameOf(s.options.app), AppVersion(s.options.app), protocol));
    s.modelDefinition =
        MakeDatagram(PLX_MODEL_DEFINITION, EncodeModelDefinition(s.scene->Model(), v));
    // The current frame is left at 0 here; Answer fills it in on its own copy for each text
    // request.
    s.served = TextContext{s.options.rate, AppNameOf(s.options.app), v.major, v.minor, 0};

    std::string mode = s.options.unicast ? "unicast to each client that pings"
                                         : "multicast " + s.options.multicastAddress;
    s.Say(std::string("pallux-sim: ") + AppNameOf(s.options.app) + " " +
          VersionText(AppVersion(s.options.app)) + ", protocol " + std::to_string(v.major) + "." +
          std::to_string(v.minor) + ", on " + FormatAddress(s.localAddress) + " command port " +
          std::to_string(s.commandPort) + ", data port " + std::to_string(s.dataPort) + ", " +
          mode);
    if (!s.options.quiet) {
        std::string skeletons = Counted(s.scene->SkeletonCount(), "skeleton", "skeletons");
        // Tells the user why skeletons that were asked for are missing from the model line.
        if (!v.HasSkeletons() && s.options.skeletons > 0) {
            skeletons += " (protocol " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                         " streams none)";
        }
        std::string limits;
        if (s.options.frames > 0) {
            limits += ", " + std::to_string(s.options.frames) + " frames";
        }
        if (s.options.duration > 0) {
            limits += ", " + Number(s.options.duration) + " s";
        }
        s.Say("model: " + skeletons + ", " +
              Counted(s.options.rigidBodies, "rigid body", "rigid bodies") + "; " +
              Number(s.options.rate) + " frames a second" + limits);
    }

    s.started = true;
    s.commandThread = std::thread([&s] { s.CommandLoop(); });
    s.streamThread = std::thread([&s] { s.StreamLoop(); });
    return true;
}

bool SimServer::Impl::OpenSockets() {
    if (!commandSocket.Open({localAddress, static_cast<uint16_t>(options.commandPort)}, error)) {
        return false;
    }
    // Read back from the socket, because an option of 0 lets the system choose the port.
    commandPort = commandSocket.LocalPort();
    if (options.unicast) {
        // Frames leave from the data port, so a client tells them from frame replies.
        if (!dataSocket.Open({localAddress, static_cast<uint16_t>(options.dataPort)}, error)) {
            return false;
        }
        dataPort = dataSocket.LocalPort();
        return true;
    }
    // Multicast: the data port is where the group's members listen. The frames leave from it,
    // so the port stays held while the server runs: another server given a free port never
    // gets the same one and streams into this one's clients. Members on this computer bind
    // it too, so it is shared.
    if (!dataSocket.Open({localAddress, static_cast<uint16_t>(options.dataPort)}, error, true) ||
        !dataSocket.SetMulticastSender(localAddress, options.multicastTtl, error)) {
        return false;
    }
    dataPort = dataSocket.LocalPort();
    return true;
}

void SimServer::Stop() {
    Impl& s = *impl_;
    // A second caller waits here until the first has joined the threads, then finds nothing left
    // to join.
    std::lock_guard<std::mutex> once(s.stopMutex);
    {
        // The flags change under the mutex that the waits use. Otherwise a thread could test its
        // condition, miss the notification and sleep on. Setting done here also frees a pending
        // Wait at once, without waiting for the stream's last flush.
        std::lock_guard<std::mutex> lock(s.stateMutex);
        s.stopping = true;
        s.done = true;
    }
    s.stateChanged.notify_all();
    // The notification reaches only threads waiting on the condition. The command thread waits in
    // Receive, so its socket is shut down before the join.
    s.commandSocket.Shutdown();
    if (s.streamThread.joinable()) {
        s.streamThread.join();
    }
    if (s.commandThread.joinable()) {
        s.commandThread.join();
    }
    // Closing comes after both joins, since the threads use the sockets until they end.
    s.Shut();
}

void SimServer::Impl::Shut() {
    commandSocket.Close();
    dataSocket.Close();
    // Shut runs after a failed Start and again from Stop, so the flag keeps WSACleanup to one call
    // for each successful WSAStartup.
    if (socketsStarted) {
        WSACleanup();
        socketsStarted = false;
    }
}

bool SimServer::Wait(double timeoutSeconds) {
    Impl& s = *impl_;
    std::unique_lock<std::mutex> lock(s.stateMutex);
    if (timeoutSeconds < 0) {
        // Testing done makes the wait return at once when the stream has already ended, and sleep
        // on after a spurious wake-up.
        s.stateChanged.wait(lock, [&s] { return s.done; });
        return true;
    }
    // Beyond a few months a wait has no use, and the clock's range must not overflow.
    const double seconds = (std::min)(timeoutSeconds, 1e7);
    return s.stateChanged.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&s] { return s.done; });
}

bool SimServer::Done() const {
    std::lock_guard<std::mutex> lock(impl_->stateMutex);
    return impl_->done;
}

const std::string& SimServer::Error() const {
    return impl_->error;
}
uint16_t SimServer::CommandPort() const {
    return impl_->commandPort;
}
uint16_t SimServer::DataPort() const {
    return impl_->dataPort;
}
// Returns a copy, because a reference would outlive the lock.
std::string SimServer::AppName() const {
    std::lock_guard<std::mutex> lock(impl_->servedMutex);
    return impl_->served.appName;
}

int32_t SimServer::NextFrameNumber() const {
    return impl_->nextFrameNumber.load();
}

SimCounters SimServer::Counters() const {
    return impl_->Counters();
}

// The atomics are read one after another, so a snapshot taken while streaming can be a frame apart
// between fields. The tally is plain data and needs stateMutex, so never call this with that mutex
// held.
SimCounters SimServer::Impl::Counters() {
    Impl& s = *this;
    SimCounters c;
    c.pingsReceived = s.pings.load();
    c.requestsAnswered = s.answered.load();
    c.framesSent = s.framesSent.load();
    c.framesGenerated = s.framesGenerated.load();
    c.malformedSent = s.malformed.load();
    c.restarts = s.restarts.load();
    c.sendFailures = s.sendFailures.load();
    c.clients = s.clientCount.load();
    std::lock_guard<std::mutex> lock(s.stateMutex);
    c.framesDropped = s.tally.dropped;
    c.framesDuplicated = s.tally.duplicated;
    c.framesReordered = s.tally.reordered;
    return c;
}

// ---- Command port ----

void SimServer::Impl::CommandLoop() {
    std::vector<uint8_t> buffer(client::kMaxDatagramBytes);
    int failures = 0;
    while (!Stopping()) {
        Endpoint from;
        int n = commandSocket.Receive(buffer.data(), static_cast<int>(buffer.size()), from);
        // Checked again because Stop may be what ended the Receive; its result is then of no
        // interest.
        if (Stopping()) {
            break;
        }
        if (n < 0) {
            // Windows reports an earlier send to a closed port here; keep serving, but never
            // spin on a socket that keeps failing.
            if (++failures > 3) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        failures = 0;
        Answer(buffer.data(), n, from);
    }
}

void SimServer::Impl::Answer(const uint8_t* datagram, int length, Endpoint from) {
    // Anything shorter than a header is dropped without a reply, before its fields are read.
    if (length < client::kDatagramHeaderBytes) {
        return;
    }
    const uint16_t command = ReadU16(datagram);
    // If the header claims 100 bytes and only 40 follow it, payloadBytes becomes 40; bytes beyond
    // the claim are ignored too.
    const int claimed = ReadU16(datagram + 2);
    // Only the bytes that arrived count, whatever the header claims.
    const int payloadBytes = (std::min)(claimed, length - client::kDatagramHeaderBytes);
    const uint8_t* payload = datagram + client::kDatagramHeaderBytes;

    // Counted before the reply goes, so whoever has the reply sees it counted.
    switch (command) {
        case PLX_PING: {
            ++pings;
            // The client is listed before its reply leaves, so in unicast mode a client that has
            // the reply is already due to receive frames.
            NoteClient(from, payload, payloadBytes);
            std::lock_guard<std::mutex> lock(servedMutex);
            commandSocket.SendTo(from, pingReply);
            break;
        }
        case PLX_MODEL_DEFINITION_REQUEST: {
            ++answered;
            std::lock_guard<std::mutex> lock(servedMutex);
            commandSocket.SendTo(from, modelDefinition);
            break;
        }
        case PLX_FRAME_REQUEST:
            ++answered;
            // In a replay the answer is the last frame replayed, and there is no answer before the
            // first one.
            if (take) {
                std::lock_guard<std::mutex> lock(servedMutex);
                if (!lastReplayedFrame.empty())
                    commandSocket.SendTo(from, lastReplayedFrame);
                break;
            }
            // Made afresh from the last streamed index and not passed through the fault stage, so
            // a requested frame arrives whole even while the stream is being spoiled.
            commandSocket.SendTo(from,
                                 FrameDatagram(lastIndex.load(), lastFrameNumber.load(), nullptr));
            break;
        case PLX_TEXT_REQUEST: {
            std::vector<uint8_t> reply;
            TextContext context;
            {
                // The context is copied so that the lock is not held while the answer is composed.
                std::lock_guard<std::mutex> lock(servedMutex);
                context = served;
            }
            context.currentFrame = lastFrameNumber.load();
            bool known = AnswerText(payload, payloadBytes, context, reply);
            ++answered;
            commandSocket.SendTo(from, known ? MakeDatagram(PLX_TEXT_REPLY, reply)
                                             : MakeDatagram(PLX_UNRECOGNIZED_REQUEST, {}));
            break;
        }
        case PLX_MESSAGESTRING:
            if (!options.quiet) {
                Say("message from " + FormatEndpoint(from) + ": " +
                    PrintableText(payload, payloadBytes));
            }
            break;
        // Ignored without a reply. If an unrecognized-request message were answered with another,
        // two servers could keep sending them to each other forever.
        case PLX_PING_REPLY:
        case PLX_TEXT_REPLY:
        case PLX_MODEL_DEFINITION:
        case PLX_FRAME_OF_DATA:
        case PLX_UNRECOGNIZED_REQUEST:
            break;  // a server's messages: not for a server
        default:
            commandSocket.SendTo(from, MakeDatagram(PLX_UNRECOGNIZED_REQUEST, {}));
            break;
    }
}

void SimServer::Impl::NoteClient(Endpoint from, const uint8_t* payload, int payloadBytes) {
    // Both are filled under the lock and used for the log line after it, so that logging does not
    // hold up the stream thread, which needs the same list.
    Endpoint dropped{};
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(clientsMutex);
        const auto now = std::chrono::steady_clock::now();
        for (Client& c : clients) {
            // A client is its address and port together. A repeated ping only refreshes the time
            // that DropSilentClients looks at and logs nothing.
            if (c.at == from) {
                c.heard = now;
                return;
            }
        }
        if (clients.size() >= kMaxClients) {
            // A client that starts again pings from a new port; the oldest is likely gone.
            dropped = clients.front().at;
            clients.erase(clients.begin());
            full = true;
        }
        // New clients go at the end and refreshed ones keep their place, so the front is the entry
        // added longest ago, not the one silent longest.
        clients.push_back({from, now});
    }
    ++clientCount;
    if (options.quiet) {
        return;
    }
    std::string who = PrintableText(payload, (std::min)(payloadBytes, 256));
    // The name fills the first 256 bytes and the version is the four after it. A shorter payload
    // still shows its name, but the version bytes are not read.
    if (payloadBytes >= kPeerIdentityBytes) {
        const uint8_t* v = payload + 256;
        who += " " + VersionText({v[0], v[1], v[2], v[3]});
    }
    Say("client " + FormatEndpoint(from) + " pinged: " + (who.empty() ? "(no name)" : who) +
        (options.unicast ? "; streaming to it" : ""));
    if (full && options.unicast) {
        Say("no longer streaming to " + FormatEndpoint(dropped) + " (at most " +
            std::to_string(kMaxClients) + " clients)");
    }
}

// Takes no lock itself: the caller must hold clientsMutex. It returns the removed clients so that
// they can be logged after the lock is released.
std::vector<Endpoint> SimServer::Impl::DropSilentClients() {
    std::vector<Endpoint> gone;
    // A timeout of zero or less keeps silent clients for good.
    if (options.clientTimeout <= 0) {
        return gone;
    }
    const auto since = std::chrono::steady_clock::now() -
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(options.clientTimeout));
    // With a timeout of 10 s, a client last heard 12 s ago goes and one heard exactly 10 s ago
    // stays.
    const auto silent = [&](const Client& c) { return c.heard < since; };
    // Collected before the erase, because remove_if leaves unspecified values in the tail it is
    // about to cut.
    for (const Client& c : clients) {
        if (silent(c)) {
            gone.push_back(c.at);
        }
    }
    clients.erase(std::remove_if(clients.begin(), clients.end(), silent), clients.end());
    return gone;
}

// ---- Stream ----

std::vector<uint8_t> SimServer::Impl::FrameDatagram(int64_t index, int32_t frameNumber,
                                                    std::vector<CountField>* counts) const {
    // Both threads come through here, so the frame is built in a local and not in shared storage.
    // counts may be null when the caller has no use for the field positions.
    FrameSample frame;
    scene->Capture(index, frameNumber, frame);
    return MakeDatagram(PLX_FRAME_OF_DATA, EncodeFrame(frame, scene->Version(), counts));
}

void SimServer::Impl::SendStream(const std::vector<Outgoing>& batch, bool frames) {
    std::vector<Endpoint> to;
    if (options.unicast) {
        std::vector<Endpoint> gone;
        {
            // The addresses are copied under the lock and the sending is done without it, so a
            // slow send does not delay the answer to a ping.
            std::lock_guard<std::mutex> lock(clientsMutex);
            gone = DropSilentClients();
            for (const Client& c : clients) {
                to.push_back(c.at);
            }
        }
        if (!options.quiet) {
            char timeout[32];
            std::snprintf(timeout, sizeof timeout, "%g", options.clientTimeout);
            for (const Endpoint& e : gone) {
                Say("no longer streaming to " + FormatEndpoint(e) + " (silent for " + timeout +
                    " s)");
            }
        }
    } else {
        to.push_back({groupAddress, dataPort});
    }
    if (to.empty()) {
        return;  // unicast, and nobody has pinged yet
    }
    for (const Outgoing& out : batch) {
        // A datagram the system refused to send is not on the wire: the account says so.
        bool sent = false;
        // One successful send is enough for the datagram to count as sent. With three clients and
        // one refusal, framesSent rises by one and sendFailures by one.
        for (const Endpoint& e : to) {
            if (dataSocket.SendTo(e, out.bytes) >= 0) {
                sent = true;
            } else {
                ++sendFailures;
            }
        }
        if (!sent) {
            continue;
        }
        if (frames) {
            ++(out.malformed ? malformed : framesSent);
        }
        // The account wants the frame's contents, not its bytes, so the frame is captured again
        // from the index the datagram carries. That index also holds for a datagram sent later
        // than its turn, and a negative one is left out.
        if (account.IsOpen() && out.index >= 0 && scene) {
            const int32_t number = FrameNumberOf(out.index);
            FrameSample frame;
            scene->Capture(out.index, number, frame);
            account.Sent(out.index, number, out.malformed, frame, scene->Version());
        }
    }
}

// With restartEvery at 100, index 250 becomes number 50. Without it the number runs to 2147483647
// and then returns to 0, so it never turns negative.
int32_t SimServer::Impl::FrameNumberOf(int64_t index) const {
    return static_cast<int32_t>(options.restartEvery > 0 ? index % options.restartEvery
                                                         : index % (int64_t{1} << 31));
}

void SimServer::Impl::StreamLoop() {
    const auto period = std::chrono::duration<double>(1.0 / options.rate);
    Clock::time_point start = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(options.delay));
    std::vector<Outgoing> batch;
    std::vector<CountField> counts;
    for (int64_t n = 0;; ++n) {
        // Frame n belongs to the moment n / rate, so 2 s at 100 frames a second gives indexes 0 to
        // 199. The frames count as well as the duration can end the loop, whichever comes first.
        if (options.duration > 0 && static_cast<double>(n) / options.rate >= options.duration) {
            break;
        }
        // Each due time is worked out from the start, not from the previous frame, so late
        // wake-ups do not add up to drift.
        Clock::time_point due =
            start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(n));
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            // True means the server is stopping; reaching the due time gives false and the frame
            // is made. A due time already past returns at once, which lets short delays catch up.
            if (stateChanged.wait_until(lock, due, [this] { return stopping; })) {
                break;
            }
        }
        // After a long stall (a suspended process) resume the schedule instead of bursting.
        Clock::time_point now = Clock::now();
        // Lateness up to 250 ms is made up by sending the overdue frames without a pause. After a
        // 2 s stall the start moves 2 s later, so the next frame is due one period from now. No
        // index is skipped either way.
        if (now - due > std::chrono::milliseconds(250)) {
            start += now - due;
        }

        const int32_t frameNumber = FrameNumberOf(n);
        // Index 0 starts the numbering and is not a restart.
        if (options.restartEvery > 0 && n > 0 && n % options.restartEvery == 0) {
            ++restarts;
        }
        counts.clear();
        batch.clear();
        // The batch may come back empty, or hold duplicates or a frame kept from earlier, so code
        // after this must not assume one datagram per frame.
        faults.Next(FrameDatagram(n, frameNumber, &counts), counts, batch, n);
        // Set before the sending, so a client that has just received a frame can already ask for
        // it on the command port.
        lastIndex = n;
        lastFrameNumber = frameNumber;
        nextFrameNumber = FrameNumberOf(n + 1);
        ++framesGenerated;
        SendFrames(batch);
        // Counts frames made, not sent: with a limit of 200 the loop ends after index 199, even if
        // some were dropped.
        if (options.frames > 0 && n + 1 >= options.frames) {
            break;
        }
    }
    EndStream();
}

void SimServer::Impl::SendFrames(const std::vector<Outgoing>& batch) {
    SendStream(batch);
    std::lock_guard<std::mutex> lock(stateMutex);
    // Counters may be called from another thread, so it reads this copy under the lock and leaves
    // the fault stage to the stream thread.
    tally = faults.Tally();
}

void SimServer::Impl::EndStream() {
    std::vector<Outgoing> held;
    // Frames still being held back for a later turn are sent now, or they would be lost when the
    // stream ends.
    faults.Flush(held);
    SendStream(held);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        tally = faults.Tally();
    }
    // Comes after the last send and tally, so that the totals are final, and outside the locked
    // blocks, because Counters takes stateMutex itself.
    account.Close(Counters());
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Set last, so a Wait ended by the stream running out finds the account already closed.
        done = true;
    }
    stateChanged.notify_all();
}

}  // namespace ostra::sim
