// ClientCore: the listener threads, what they do with each datagram, and the host-name lookup.
#include <cstring>
#include <system_error>

#include "client/ClientCore.h"
#include "client/ClientMessages.h"
#include "client/ClientTrace.h"
#include "client/EngineTrace.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

namespace {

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
            bool isStream = false;
            if (streamOnCommandSocket) {
                std::lock_guard<std::mutex> lock(stateLock_);
                isStream = from.sin_port != serverEndpoint.sin_port;
            }
            if (!FromServer(from))
                break;
            if (isStream)
                HandleStreamFrame(payload, payloadBytes);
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
            std::memcpy(serverDescription.hostApp, peer.appName, sizeof serverDescription.hostApp);
            std::memcpy(serverDescription.hostVer, peer.appVersion, 4);
            std::memcpy(serverDescription.hostIP, &from.sin_addr, 4);
            if (changed) {
                versionKnown_ = false;  // until the records are empty, below
            } else {
                std::memcpy(serverDescription.protocolVer, peer.protocolVersion, 4);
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
        std::memcpy(serverDescription.protocolVer, peer.protocolVersion, 4);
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

bool ClientCore::IsServerAddress(const sockaddr_in& from) const {
    uint32_t host;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        std::memcpy(&host, serverDescription.hostIP, sizeof host);
    }
    return from.sin_addr.s_addr == host;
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
    bool wake;
    bool stray = false;
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        wake = FillReplyLocked(command, bytes, count, replyDescriptions, &stray);
    }
    if (stray)
        TraceClient(4, kTraceLateReply);
    if (wake)
        commandConfirmed->Set();
}

bool ClientCore::FillReplyLocked(unsigned short command, const char* bytes, int count,
                                 sDataDescriptions* replyDescriptions, bool* stray) {
    if (!reply_.waiting)
        return false;  // nobody asked: nothing to keep
    if (reply_.strays > 0 && (reply_.strayKinds & ReplyKind(command)) != 0) {
        if (std::chrono::steady_clock::now() < reply_.straysUntil) {
            --reply_.strays;
            *stray = true;
            return false;
        }
        reply_.strays = 0;  // what was owed is overdue: no longer expected
    }
    reply_.waiting = false;
    reply_.arrived = true;
    reply_.command = command;
    reply_.descriptions = replyDescriptions;
    reply_.textBytes = 0;
    if (command == PLX_TEXT_REPLY && count > 0) {
        std::memcpy(reply_.text, bytes, static_cast<size_t>(count));
        reply_.textBytes = count;
    }
    // The bytes are opaque, but a caller that reads them as text finds an end.
    reply_.text[reply_.textBytes] = '\0';
    return true;
}

// A definition is decoded only for a request that waits for one, and the record goes to that
// request: what the engine keeps is bounded by what its caller asked for, never by what the
// network sends. Only the command listener decodes definitions, so the record it made is the
// newest, and can go again if the request gave up meanwhile.
void ClientCore::HandleModelDefinition(const char* payload, int payloadBytes) {
    const char* dropped = nullptr;
    bool wake = false;
    bool decode = false;
    bool stray = false;
    unsigned request = 0;
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        if (!reply_.waiting) {
            dropped = kTraceDefinitionUnasked;
        } else if (reply_.wanted != PLX_MODEL_DEFINITION) {
            // It wakes another kind of request, which only looks at its kind.
            wake = FillReplyLocked(PLX_MODEL_DEFINITION, nullptr, 0, nullptr, &stray);
        } else if (!versionKnown_) {
            dropped = kTraceDefinitionHeld;
        } else {
            decode = true;
            request = reply_.request;
        }
    }
    if (dropped != nullptr)
        TraceClient(4, dropped);
    if (decode) {
        sDataDescriptions* made = DecodeDataDescriptions(payload, payloadBytes);
        std::lock_guard<std::mutex> lock(replyLock_);
        if (reply_.waiting && reply_.request == request)
            wake = FillReplyLocked(PLX_MODEL_DEFINITION, nullptr, 0, made, &stray);
        if (!wake)
            DiscardNewestDescriptions(made);
    }
    if (stray)
        TraceClient(4, kTraceLateReply);
    if (wake)
        commandConfirmed->Set();
}

// A reply to a frame request. Multicast wakes the request whether it decoded or not; unicast
// only when it did.
void ClientCore::HandleFrameReply(const char* payload, int payloadBytes,
                                  bool streamOnCommandSocket) {
    if (!versionKnown_) {
        TraceClient(4, kTraceFrameReplyHeld);
        return;
    }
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
        sockaddr_in from = {};
        int fromLength = sizeof from;
        const int received =
            ostra::net::recvfrom(socket, reinterpret_cast<char*>(&dataPacket), sizeof dataPacket, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (stopping)
            break;
        if (received == SOCKET_ERROR) {
            PalluxHelper::ProcessSocketError();
            continue;
        }
        HandleData(received, from);
    }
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
        HandleStreamFrame(dataPacket.payload, payloadBytes);
    } else if (command == PLX_MESSAGESTRING) {
        TraceEngine(4, "[Client] MESSAGESTRING: %.*s\n",
                    BoundedTextLength(dataPacket.payload, payloadBytes), dataPacket.payload);
    }
}

void ClientCore::HandleStreamFrame(const char* payload, int payloadBytes) {
    // Read under protocol 0.0, a frame of a 2.x server comes out without its skeletons and
    // labeled markers and with marker values for a timecode: it waits for the ping reply_.
    if (!versionKnown_) {
        TraceClient(4, kTraceFrameHeld);
        RequestPromptPing();
        return;
    }
    std::lock_guard<std::mutex> frameLock(streamFrameLock_);
    const int decoded = DecodeFrame(payload, payloadBytes, &streamFrame);
    if (decoded == 1)
        TraceClient(4, "[Client] Error unpacking frame of data\n");
    if (!CheckStreamFrame(decoded))
        return;
    DataCallbackFunc callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        callback = dataCallback;
        user = dataCallbackUser;
    }
    if (callback != nullptr)
        callback(&streamFrame, user);
}

void ClientCore::ReportConnected() {
    sServerDescription known;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (serverDescription.connected)
            return;
        serverDescription.connected = 1;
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
