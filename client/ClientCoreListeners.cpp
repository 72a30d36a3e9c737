// ClientCore: the listener threads, what they do with each datagram, and the host-name lookup.
#include <cstring>
#include <new>
#include <system_error>

#include "client/ClientCore.h"
#include "client/ClientMessages.h"
#include "client/ClientTrace.h"
#include "client/EngineTrace.h"
#include "client/ModelMatch.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

namespace {

// The engine whose unicast command listener runs on this thread, if any: the data callback
// runs there, and a request made inside it could never be answered.
thread_local const ClientCore* tUnicastListenerOf = nullptr;

const unsigned char* Octets(const sockaddr_in& address) {
    return reinterpret_cast<const unsigned char*>(&address.sin_addr);
}

}  // namespace

void ClientCore::CommandListenerLoop() {
    ReceiveCommands(false);
}

void ClientCore::ReceiveCommands(bool streamOnCommandSocket) {
    // The socket was set before this thread started and stays until the thread is joined.
    const SOCKET socket = commandSocket;
    if (streamOnCommandSocket)
        tUnicastListenerOf = this;
    while (!stopping) {
        sockaddr_in from = {};
        int fromLength = sizeof from;
        const int received = ostra::net::recvfrom(socket, reinterpret_cast<char*>(&commandPacket),
                                                  sizeof commandPacket, 0,
                                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (stopping)
            break;
        if (received == SOCKET_ERROR) {
            PalluxHelper::ProcessSocketError();
            continue;
        }
        HandleCommand(received, from, streamOnCommandSocket);
    }
}

void ClientCore::HandleCommand(int received, const sockaddr_in& from, bool streamOnCommandSocket) {
    if (received < kDatagramHeaderBytes)
        return;
    const unsigned char* ip = Octets(from);
    const unsigned short command = commandPacket.Command;
    TraceEngine(4, "[Client] Received command from %d.%d.%d.%d: Command=%d, nDataBytes=%d", ip[0],
                ip[1], ip[2], ip[3], command, commandPacket.nDataBytes);
    const int payloadBytes = ReceivedPayloadBytes(commandPacket, received);
    const char* payload = commandPacket.payload;
    // A ping reply reaches the tap once it has been accepted as the server's.
    if (command != PLX_PING_REPLY && rawTapSet_.load(std::memory_order_relaxed) &&
        IsServerAddress(from))
        CallRawTap(commandPacket, received);

    switch (command) {
        case PLX_PING: {
            sPeerIdentity peer;
            if (!ReadPeerIdentity(commandPacket, payloadBytes, peer))
                break;
            TraceEngine(4, "PLX_PING: %s, Version %d.%d.%d.%d", peer.appName, peer.appVersion[0],
                        peer.appVersion[1], peer.appVersion[2], peer.appVersion[3]);
            break;
        }
        case PLX_PING_REPLY:
            HandlePingReply(from, received, payloadBytes);
            break;
        case PLX_TEXT_REPLY:
        case PLX_UNRECOGNIZED_REQUEST:
            if (FromServer(from))
                DeliverReply(command, payload, payloadBytes, nullptr);
            break;
        case PLX_MODEL_DEFINITION:
            if (FromServer(from))
                HandleModelDefinition(payload, payloadBytes);
            break;
        case PLX_FRAME_OF_DATA: {
            // In unicast mode the stream shares this socket: the server answers a frame
            // request from its command port and streams from another one.
            const bool isStream = streamOnCommandSocket &&
                                  from.sin_port != serverPort_.load(std::memory_order_acquire);
            if (!FromServer(from))
                break;
            if (isStream)
                HandleStreamFrame(payload, payloadBytes, from.sin_port);
            else
                HandleFrameReply(payload, payloadBytes, streamOnCommandSocket);
            break;
        }
        case PLX_MESSAGESTRING:
            TraceEngine(4, "[Client] Received message: %.*s\n",
                        BoundedTextLength(payload, payloadBytes), payload);
            break;
        default:
            break;
    }
}

void ClientCore::HandlePingReply(const sockaddr_in& from, int received, int payloadBytes) {
    sPeerIdentity peer;
    if (!ReadPeerIdentity(commandPacket, payloadBytes, peer))
        return;  // too short to be one
    bool fromAnotherHost = false;
    bool relearnt = false;
    bool changed = false;
    unsigned char was[2] = {};
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        uint32_t host;
        std::memcpy(&host, serverDescription.hostIP, sizeof host);
        if (host != 0 && host != from.sin_addr.s_addr) {
            fromAnotherHost = true;
        } else {
            // Each reply sets the version: a restarted server may speak another one.
            was[0] = serverDescription.protocolVer[0];
            was[1] = serverDescription.protocolVer[1];
            const bool answeredBefore = versionKnown_ || relearning_;
            changed = answeredBefore &&
                      (was[0] != peer.protocolVersion[0] || was[1] != peer.protocolVersion[1]);
            serverEndpoint.sin_addr = from.sin_addr;
            serverEndpoint.sin_port = from.sin_port;
            serverPort_.store(from.sin_port, std::memory_order_release);
            std::memcpy(serverDescription.hostApp, peer.appName, sizeof serverDescription.hostApp);
            std::memcpy(serverDescription.hostVer, peer.appVersion, 4);
            std::memcpy(serverDescription.hostIP, &from.sin_addr, 4);
            hostAddress_.store(from.sin_addr.s_addr, std::memory_order_release);
            if (changed) {
                versionKnown_ = false;  // until the records are empty, below
            } else {
                SetDecodingProtocol(peer.protocolVersion);
                versionKnown_ = true;
            }
            relearnt = relearning_;
            relearning_ = false;
        }
    }
    if (changed) {
        // Sections the new version lacks are not decoded, so they would keep what the old
        // server sent (skeletons, labeled markers, marker values): the records start empty,
        // and no frame is decoded under the new version before they are.
        std::lock_guard<std::mutex> requestedLock(requestedFrameLock_);
        std::lock_guard<std::mutex> streamLock(streamFrameLock_);
        ClearFrame(requestedFrame);
        ClearFrame(streamFrame);
        std::lock_guard<std::mutex> lock(stateLock_);
        SetDecodingProtocol(peer.protocolVersion);
        versionKnown_ = true;
    }
    if (fromAnotherHost) {
        TraceClient(4, "[Client] Received ping from another Client.  Ignoring.");
        return;
    }
    Tap(commandPacket, received);
    ++pingReplies_;
    if (relearnt) {
        TraceEngine(2, "[Client] The server answered (protocol %d.%d): frames are delivered again.",
                    peer.protocolVersion[0], peer.protocolVersion[1]);
    } else if (changed) {
        TraceEngine(2, "[Client] The server's protocol version changed from %d.%d to %d.%d.",
                    was[0], was[1], peer.protocolVersion[0], peer.protocolVersion[1]);
    }
    StartHostNameLookup(from.sin_addr);
    ReportConnected();
}

bool ClientCore::OnUnicastListener() const {
    return tUnicastListenerOf == this;
}

bool ClientCore::IsServerAddress(const sockaddr_in& from) const {
    return from.sin_addr.s_addr == hostAddress_.load(std::memory_order_acquire);
}

void ClientCore::CallRawTap(const sDatagram& packet, int received) {
    RawCallbackFunc callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        callback = rawCallback_;
        user = rawCallbackUser_;
    }
    if (callback != nullptr)
        callback(reinterpret_cast<const char*>(&packet), received, user);
}

bool ClientCore::FromServer(const sockaddr_in& from) {
    if (IsServerAddress(from))
        return true;
    const unsigned char* ip = Octets(from);
    TraceEngine(4, "[Client] Ignoring packet from %d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return false;
}

void ClientCore::DeliverReply(unsigned short command, const char* bytes, int count,
                              sDataDescriptions* replyDescriptions) {
    if (replies_.Fill(command, bytes, count, replyDescriptions) == ReplyMatcher::Offer::Drained)
        TraceClient(4, kTraceLateReply);
}

// A definition is decoded only for a request that waits for one, and the record goes to that
// request: what the engine keeps is bounded by what its caller asked for, never by what the
// network sends. Only the command listener decodes definitions, so the record it made is the
// newest, and can go again if the request gave up meanwhile.
void ClientCore::HandleModelDefinition(const char* payload, int payloadBytes) {
    unsigned request = 0;
    ReplyMatcher::Offer offer = ReplyMatcher::Offer::Unasked;
    if (!replies_.WantsDefinition(&request, &offer)) {
        if (offer == ReplyMatcher::Offer::Drained)
            TraceClient(4, kTraceLateReply);
        else if (offer == ReplyMatcher::Offer::Unasked)
            TraceClient(4, kTraceDefinitionUnasked);
        return;
    }
    if (!versionKnown_) {
        TraceClient(4, kTraceDefinitionHeld);
        return;
    }
    sDataDescriptions* made = DecodeDataDescriptions(payload, payloadBytes);
    if (replies_.FillDefinition(request, made) != ReplyMatcher::Offer::Taken)
        DiscardNewestDescriptions(made);
}

// A reply to a frame request. Multicast wakes the request whether it decoded or not; unicast
// only when it did.
void ClientCore::HandleFrameReply(const char* payload, int payloadBytes,
                                  bool streamOnCommandSocket) {
    if (!versionKnown_) {
        TraceClient(4, kTraceFrameReplyHeld);
        return;
    }
    // The caller read the record of the last reply before it asked again.
    replies_.AfterRequestsSent();
    int decoded;
    {
        std::lock_guard<std::mutex> lock(requestedFrameLock_);
        decoded = DecodeFrame(payload, payloadBytes, &requestedFrame);
    }
    if (decoded == 1 && streamOnCommandSocket) {
        TraceClient(4, "[Client] Error unpacking frame of data\n");
        return;
    }
    DeliverReply(PLX_FRAME_OF_DATA, nullptr, 0, nullptr);
}

void ClientCore::DataListenerLoop() {
    SOCKET socket;
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        socket = dataSocket.exchange(INVALID_SOCKET);
    }
    if (socket != INVALID_SOCKET)
        closesocket(socket);
    in_addr group;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        group = multicastAddress;
    }
    socket = PalluxHelper::CreateMultiCast(localAddress, dataPort, group);
    if (socket == INVALID_SOCKET) {
        // Nothing to listen on: this listener ends, and the engine runs without a stream.
        TraceClient(3, "[Client] Unable to initialize multicast socket reader.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        if (stopping) {
            closesocket(socket);
            return;
        }
        dataSocket = socket;
    }
    {
        std::lock_guard<std::mutex> lock(streamFrameLock_);
        ClearFrame(streamFrame);
    }
    std::memset(&dataPacket, 0, sizeof dataPacket);

    while (!stopping) {
        if (lendWanted_.load(std::memory_order_relaxed))
            RestWhileLent();
        else
            ReceiveData(socket);
    }
}

void ClientCore::ReceiveData(SOCKET socket) {
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int received =
        ostra::net::recvfrom(socket, reinterpret_cast<char*>(&dataPacket), sizeof dataPacket, 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (stopping)
        return;
    if (received == SOCKET_ERROR) {
        PalluxHelper::ProcessSocketError();
        return;
    }
    HandleData(received, from);
}

void ClientCore::RestWhileLent() {
    // A loan's end does not wake the listener (that would be a hand-off per frame again): it
    // looks again each kLendQuietMs while loans go on.
    const std::chrono::milliseconds quiet(kLendQuietMs);
    std::unique_lock<std::mutex> hold(lendLock_);
    listenerResting_ = true;
    while (!stopping && (lent_ || std::chrono::steady_clock::now() - loanEnded_ < quiet)) {
        if (lent_)
            lendChanged_.wait_for(hold, quiet);
        else
            lendChanged_.wait_until(hold, loanEnded_ + quiet);
    }
    listenerResting_ = false;
    lendWanted_.store(false, std::memory_order_relaxed);
}

SOCKET ClientCore::LendDataSocket() {
    std::lock_guard<std::mutex> hold(lendLock_);
    if (stopping || lent_)
        return INVALID_SOCKET;
    if (!listenerResting_) {
        // Counts as a loan just ended, so that the listener rests long enough to lend it.
        loanEnded_ = std::chrono::steady_clock::now();
        lendWanted_.store(true, std::memory_order_relaxed);
        return INVALID_SOCKET;
    }
    lent_ = true;
    return dataSocket.load();
}

void ClientCore::HandleLentDatagram() {
    ReceiveData(dataSocket.load());
}

void ClientCore::EndDataSocketLoan() {
    std::lock_guard<std::mutex> hold(lendLock_);
    lent_ = false;
    loanEnded_ = std::chrono::steady_clock::now();
    if (stopping)
        lendChanged_.notify_all();  // StopListening waits for the loan to end
}

void ClientCore::HandleData(int received, const sockaddr_in& from) {
    if (received < kDatagramHeaderBytes)
        return;
    if (!FromServer(from))
        return;
    Tap(dataPacket, received);
    ReportConnected();
    const unsigned char* ip = Octets(from);
    const unsigned short command = dataPacket.Command;
    TraceEngine(4, "[Client] Handling packet from %d.%d.%d.%d: Command=%d, nDataBytes=%d", ip[0],
                ip[1], ip[2], ip[3], command, dataPacket.nDataBytes);
    const int payloadBytes = ReceivedPayloadBytes(dataPacket, received);
    if (command == PLX_FRAME_OF_DATA) {
        HandleStreamFrame(dataPacket.payload, payloadBytes, from.sin_port);
    } else if (command == PLX_MESSAGESTRING) {
        TraceEngine(4, "[Client] MESSAGESTRING: %.*s\n",
                    BoundedTextLength(dataPacket.payload, payloadBytes), dataPacket.payload);
    }
}

void ClientCore::HandleStreamFrame(const char* payload, int payloadBytes, uint16_t sourcePort) {
    std::lock_guard<std::mutex> frameLock(streamFrameLock_);
    // The number is read before anything is decoded: the session decides on it whether the
    // frame belongs to the stream, and whether the version must be learnt again first.
    if (payloadBytes >= 4) {
        int32_t number;
        std::memcpy(&number, payload, sizeof number);
        const bool answered = versionKnown_ || relearning_;
        const StreamSession::Verdict verdict =
            session_.Frame(sourcePort, number, answered, StreamSession::Clock::now());
        TellStreamNews(session_.Last());
        if (verdict == StreamSession::Verdict::OtherSource) {
            if (!AdoptsMatchingStream(payload, payloadBytes, sourcePort))
                TraceClient(4, kTraceOtherStreamFrame);
            return;
        }
        if (verdict == StreamSession::Verdict::Stray) {
            TraceClient(4, kTraceFrameHeld);
            return;
        }
        if (verdict == StreamSession::Verdict::Suspect) {
            const StreamSession::News& news = session_.Last();
            if (!news.restart)
                TraceEngine(2, "%s%lld to %lld: asking the server for its protocol version again.",
                            kTraceNumbersBroke, static_cast<long long>(news.from),
                            static_cast<long long>(news.to));
            RelearnVersion();
            TraceClient(4, kTraceFrameHeld);
            return;
        }
    }
    // Read under protocol 0.0, a frame of a 2.x server comes out without its skeletons and
    // labeled markers and with marker values for a timecode: it waits for the ping reply_.
    if (!versionKnown_) {
        TraceClient(4, kTraceFrameHeld);
        RequestPromptPing();
        return;
    }
    const int decoded = DecodeFrame(payload, payloadBytes, &streamFrame);
    if (decoded == 1)
        TraceClient(4, "[Client] Error unpacking frame of data\n");
    if (!CheckStreamFrame(decoded))
        return;
    const sDataDescriptions* models = streamModels_.load(std::memory_order_acquire);
    if (models != modelsCompared_) {
        modelsCompared_ = models;
        deliveredMatches_ = -1;
        numberingMatched_ = false;
    }
    if (models != nullptr && (deliveredMatches_ < 0 || session_.TwoNumberings())) {
        const bool matches =
            FrameMatchesModels(streamFrame, *models, DecodingProtocol().HasSkeletons());
        if (deliveredMatches_ < 0)
            deliveredMatches_ = matches ? 1 : 0;
        // Two servers on one source port: the one whose frames match the models is delivered.
        if (session_.TwoNumberings()) {
            numberingMatched_ = numberingMatched_ || matches;
            if (!matches && numberingMatched_) {
                TraceClient(4, kTraceOtherStreamFrame);
                return;
            }
        }
    }
    DataCallbackFunc callback;
    void* user;
    ReadDataCallback(&callback, &user);
    if (callback != nullptr)
        callback(&streamFrame, user);
}

// The pair as one SetDataCallback left it: read again while a change is under way.
void ClientCore::ReadDataCallback(DataCallbackFunc* callback, void** user) const {
    for (;;) {
        const unsigned before = callbackChanges_.load(std::memory_order_acquire);
        *callback = callbackNow_.load(std::memory_order_relaxed);
        *user = callbackUserNow_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && callbackChanges_.load(std::memory_order_relaxed) == before)
            return;
        std::this_thread::yield();
    }
}

bool ClientCore::AdoptsMatchingStream(const char* payload, int payloadBytes, uint16_t sourcePort) {
    const sDataDescriptions* models = streamModels_.load(std::memory_order_acquire);
    if (models == nullptr || models != modelsCompared_ || deliveredMatches_ != 0 || !versionKnown_)
        return false;
    if (!probeFrame_) {
        sFrameOfMocapData* frame = new (std::nothrow) sFrameOfMocapData;
        if (frame == nullptr)
            return false;
        std::memset(frame, 0, sizeof *frame);
        probeFrame_.reset(frame);
    }
    if (DecodeFrame(payload, payloadBytes, probeFrame_.get()) == 1 ||
        !FrameMatchesModels(*probeFrame_, *models, DecodingProtocol().HasSkeletons()))
        return false;
    session_.Adopt(sourcePort);
    deliveredMatches_ = 1;
    TraceEngine(1,
                "[Client] The stream from source port %d of the server's address matches the "
                "model definitions: it is the one delivered from now on.",
                ntohs(sourcePort));
    return true;
}

void ClientCore::FrameRelease::operator()(sFrameOfMocapData* frame) const {
    ClearFrame(*frame);
    delete frame;
}

void ClientCore::TellStreamNews(const StreamSession::News& news) {
    if (news.secondStream) {
        if (news.otherPort) {
            TraceEngine(1,
                        "%sfrom source port %d of the server's address: only the first stream "
                        "heard after the ping reply is delivered.",
                        kTraceSecondStream, ntohs(news.port));
        } else {
            TraceEngine(1,
                        "%swith its own frame numbers (near %lld), interleaved with this one's "
                        "(near %lld): both are delivered.",
                        kTraceSecondStream, static_cast<long long>(news.to),
                        static_cast<long long>(news.from));
        }
    }
    if (news.restart) {
        streamRestarts_.fetch_add(1, std::memory_order_acq_rel);
        // The new source's first frames were taken for a second stream's: they were held back.
        for (int i = 0; i < news.held; ++i)
            TraceClient(4, kTraceFrameHeld);
        TraceEngine(2, "%s%lld to %lld.", kTraceNumberingRestarted,
                    static_cast<long long>(news.from), static_cast<long long>(news.to));
    }
}

void ClientCore::ReportConnected() {
    // Once connected, a stream datagram takes no lock here.
    if (connected_.load(std::memory_order_acquire))
        return;
    sServerDescription known;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (serverDescription.connected)
            return;
        serverDescription.connected = 1;
        connected_.store(true, std::memory_order_release);
        known = serverDescription;
    }
    TraceEngine(
        1, "[Client] Connected. (HostApp:%s  HostVer: %d.%d.%d.%d  HostIP: %d.%d.%d.%d (%s)",
        known.hostApp, known.hostVer[0], known.hostVer[1], known.hostVer[2], known.hostVer[3],
        known.hostIP[0], known.hostIP[1], known.hostIP[2], known.hostIP[3], known.hostName);
}

// Once per connection and server address: the name does not change with each reply_.
void ClientCore::StartHostNameLookup(in_addr address) {
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (nameLookedUp_ && nameLookedUpFor_.s_addr == address.s_addr)
            return;
        nameLookedUp_ = true;
        nameLookedUpFor_ = address;
    }
    const unsigned char* octet = reinterpret_cast<const unsigned char*>(&address);
    TraceEngine(2, "[Client] Looking up the host name of %d.%d.%d.%d.", octet[0], octet[1],
                octet[2], octet[3]);
    if (!hostLookup_->Start(address))
        TraceClient(3, "[Client] Unable to get host information.");
}
