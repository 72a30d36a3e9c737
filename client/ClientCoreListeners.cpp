// ClientCore: what becomes of each datagram the transport's listeners hand on, the stream's way
// to the data callback, and the host-name lookup.
#include <cstring>
#include <new>

#include "client/ClientCore.h"
#include "client/ClientMessages.h"
#include "client/ClientTrace.h"
#include "client/Decoders.h"
#include "client/EngineTrace.h"
#include "client/ModelMatch.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

namespace {

// Routes what the command and data listeners receive to the session, the waiting requests, the
// stream or a mere trace. Ping replies go through HandlePingReply, which updates the session that
// later snapshots show. Stream frames from either socket meet in HandleStreamFrame, which judges
// the frame number first, then the protocol version, the decoding and the match with the model
// definitions, and calls the data callback last. The stream's state and record belong to the
// stream's thread alone, so other threads signal changes through the session's counters and a few
// atomics.
const unsigned char* Octets(const sockaddr_in& address) {
    return reinterpret_cast<const unsigned char*>(&address.sin_addr);
}

}  // namespace

void ClientCore::OnCommandListenerStart(void* engine) {
    ClientCore& self = *static_cast<ClientCore*>(engine);
    // The data callback runs on the unicast listener: no request made there can be answered.
    if (self.streamOnCommandSocket_)
        self.replies_.ReceiveOnThisThread();
}

// The listener hands the engine back as an untyped pointer and the cast is unchecked, so it must
// be the ClientCore itself.
void ClientCore::OnCommandDatagram(void* engine, const sDatagram& packet, int received,
                                   const sockaddr_in& from) {
    static_cast<ClientCore*>(engine)->HandleCommand(packet, received, from);
}

void ClientCore::OnDataDatagram(void* engine, const sDatagram& packet, int received,
                                const sockaddr_in& from) {
    static_cast<ClientCore*>(engine)->HandleData(packet, received, from);
}

void ClientCore::HandleCommand(const sDatagram& packet, int received, const sockaddr_in& from) {
    const bool streamOnCommandSocket = streamOnCommandSocket_;
    // One snapshot serves the whole datagram, so the sender check, the command port and the
    // protocol all describe the same moment of the session.
    const SessionView view = session_.View();
    // Command and nDataBytes lie in the header, so neither may be read before this test has
    // passed.
    if (received < kDatagramHeaderBytes) {
        if (view.FromServer(from))
            TraceClient(4, kTraceRuntDatagram);
        return;
    }
    const unsigned char* ip = Octets(from);
    const unsigned short command = packet.Command;
    TraceEngine(4, "[Client] Received command from %d.%d.%d.%d: Command=%d, nDataBytes=%d", ip[0],
                ip[1], ip[2], ip[3], command, packet.nDataBytes);
    // From here on the payload's length is the one worked out with the received byte count, not
    // the sender's nDataBytes alone.
    const int payloadBytes = ReceivedPayloadBytes(packet, received);
    const char* payload = packet.payload;
    // A ping reply reaches the tap once it has been accepted as the server's.
    if (command != PLX_PING_REPLY && rawTapSet_.load(std::memory_order_relaxed) &&
        view.FromServer(from))
        CallRawTap(packet, received);

    switch (command) {
        // Another peer's ping is only traced, whoever sent it; no state changes and nothing is
        // sent back.
        case PLX_PING: {
            sPeerIdentity peer;
            if (!ReadPeerIdentity(packet, payloadBytes, peer))
                break;
            TraceEngine(4, "PLX_PING: %s, Version %d.%d.%d.%d", peer.appName, peer.appVersion[0],
                        peer.appVersion[1], peer.appVersion[2], peer.appVersion[3]);
            break;
        }
        // There is no sender check here, unlike the cases below: the session itself decides in
        // HandlePingReply whose reply it accepts.
        case PLX_PING_REPLY:
            HandlePingReply(packet, from, received, payloadBytes);
            break;
        // The command goes along with the payload, so that a refusal can be told from a text
        // answer.
        case PLX_TEXT_REPLY:
        case PLX_UNRECOGNIZED_REQUEST:
            if (FromServer(view, from))
                replies_.Deliver(command, payload, payloadBytes);
            break;
        case PLX_MODEL_DEFINITION:
            if (FromServer(view, from))
                replies_.OnModelDefinition(view.protocol, view.versionKnown, payload, payloadBytes);
            break;
        case PLX_FRAME_OF_DATA: {
            // In unicast mode the stream shares this socket: the server answers a frame
            // request from its command port and streams from another one.
            const bool isStream = streamOnCommandSocket && from.sin_port != view.commandPort;
            if (!FromServer(view, from))
                break;
            // With command port 1510, a unicast frame from port 1510 answers a request and one
            // from 1511 is the stream's. When the stream has its own socket, a frame arriving here
            // counts as a reply whatever its source port.
            if (isStream)
                HandleStreamFrame(view, payload, payloadBytes, from.sin_port);
            else
                replies_.OnFrameReply(view.protocol, view.versionKnown, payload, payloadBytes,
                                      streamOnCommandSocket);
            break;
        }
        case PLX_MESSAGESTRING:
            // The precision bounds the print, because the payload need not end in a zero byte.
            TraceEngine(4, "[Client] Received message: %.*s\n",
                        BoundedTextLength(payload, payloadBytes), payload);
            break;
        default:
            break;
    }
}

void ClientCore::HandlePingReply(const sDatagram& packet, const sockaddr_in& from, int received,
                                 int payloadBytes) {
    sPeerIdentity peer;
    if (!ReadPeerIdentity(packet, payloadBytes, peer))
        return;  // too short to be one
    // The session judges the sender and takes in the reply in one step; the rest of the method
    // acts only on the news it returns.
    const ServerSession::PingNews news = session_.AcceptPingReply(from, peer);
    if (news.otherHost) {
        TraceClient(4, "[Client] Received ping from another Client.  Ignoring.");
        return;
    }
    if (news.changed) {
        // Frame replies are decoded on this thread: none comes between the new version and
        // the empty record. The stream's thread empties its own before its next frame.
        replies_.ClearRequestedFrame();
    }
    Tap(packet, received);
    // KeepAliveLoop compares this count with the one it last saw: a change lets the next prompt
    // ping go out without waiting for the spacing.
    ++pingReplies_;
    // Tested before `changed`, so a reply that is both gets one trace line, not two.
    if (news.relearnt) {
        TraceEngine(2, "[Client] The server answered (protocol %d.%d): frames are delivered again.",
                    peer.protocolVersion[0], peer.protocolVersion[1]);
    } else if (news.changed) {
        TraceEngine(2, "[Client] The server's protocol version changed from %d.%d to %d.%d.",
                    news.was[0], news.was[1], peer.protocolVersion[0], peer.protocolVersion[1]);
    }
    StartHostNameLookup(from.sin_addr);
    // A fresh view is needed: the one HandleCommand holds was taken before this reply was
    // accepted.
    ReportConnected(session_.View());
}

void ClientCore::CallRawTap(const sDatagram& packet, int received) {
    const RawCallbackPair tap = rawCallback_.Read();
    // The flag that HandleCommand tests is loaded relaxed and may lag behind SetRawCallback, so
    // the pair itself decides whether there is anything to call.
    if (tap.callback != nullptr)
        tap.callback(reinterpret_cast<const char*>(&packet), received, tap.user);
}

// The view's own check plus a trace of the rejected sender. HandleCommand uses the silent check
// for short datagrams and the raw tap, or one stranger's packet could be traced twice.
bool ClientCore::FromServer(const SessionView& view, const sockaddr_in& from) {
    if (view.FromServer(from))
        return true;
    const unsigned char* ip = Octets(from);
    TraceEngine(4, "[Client] Ignoring packet from %d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return false;
}

void ClientCore::HandleData(const sDatagram& packet, int received, const sockaddr_in& from) {
    const SessionView view = session_.View();
    if (!FromServer(view, from))
        return;
    if (received < kDatagramHeaderBytes) {
        TraceClient(4, kTraceRuntDatagram);
        return;
    }
    Tap(packet, received);
    // This comes before the command is looked at, so a datagram from the server that carries no
    // frame can bring the connected report too.
    ReportConnected(view);
    const unsigned char* ip = Octets(from);
    const unsigned short command = packet.Command;
    TraceEngine(4, "[Client] Handling packet from %d.%d.%d.%d: Command=%d, nDataBytes=%d", ip[0],
                ip[1], ip[2], ip[3], command, packet.nDataBytes);
    const int payloadBytes = ReceivedPayloadBytes(packet, received);
    if (command == PLX_FRAME_OF_DATA) {
        // The source port goes along because several streams can come from the one server address,
        // and the port helps to tell them apart.
        HandleStreamFrame(view, packet.payload, payloadBytes, from.sin_port);
    } else if (command == PLX_MESSAGESTRING) {
        TraceEngine(4, "[Client] MESSAGESTRING: %.*s\n",
                    BoundedTextLength(packet.payload, payloadBytes), packet.payload);
    }
}

// Brings the stream's state up to the session: a new connection resets all of it, a new version
// only the record. Comparing counters here, instead of resetting from the thread that begins the
// connection, keeps that state on one thread and free of locks.
void ClientCore::FollowSession(const SessionView& view) {
    if (view.connection != stream_.connection) {
        ClearFrame(streamFrame);
        stream_.connection = view.connection;
        // Taken over together with the connection; otherwise the next frame could find a
        // difference and empty the record a second time.
        stream_.versionChanges = view.versionChanges;
        stream_.failedFrameRun = 0;
        stream_.numbers.Reset();
        // Set before this connection's session began, which the view shows.
        stream_.numbers.SetDataPort(htons(dataPort));
        stream_.modelsCompared = nullptr;
        // -1 means not compared yet, 0 that the first frame compared did not match the models, 1
        // that the delivered stream matches.
        stream_.deliveredMatches = -1;
        stream_.numberingModels.Reset();
    } else if (view.versionChanges != stream_.versionChanges) {
        // Sections the new version lacks are not decoded, so they would keep what the old
        // server sent (skeletons, labeled markers, marker values): the record starts empty.
        ClearFrame(streamFrame);
        stream_.versionChanges = view.versionChanges;
    }
}

// On the stream's thread, which alone touches the stream's state and record: no lock.
void ClientCore::HandleStreamFrame(const SessionView& view, const char* payload, int payloadBytes,
                                   uint16_t sourcePort) {
    // Must come first: the verdicts below would otherwise rest on frame numbers and model matches
    // of an earlier connection.
    FollowSession(view);
    StreamSession& numbers = stream_.numbers;
    // The number is read before anything is decoded: the session decides on it whether the
    // frame belongs to the stream, and whether the version must be learnt again first.
    if (payloadBytes >= 4) {
        int32_t number;
        // Copied rather than read through a cast, since the payload need not be aligned for an
        // int32_t. A payload under four bytes skips the number check and is left to the decoder.
        std::memcpy(&number, payload, sizeof number);
        const StreamSession::Verdict verdict =
            numbers.Frame(sourcePort, number, view.Answered(), StreamSession::Clock::now());
        // The news is told before the verdict is acted on, because a frame that is about to be
        // dropped can bring some, such as a second stream.
        TellStreamNews(numbers.Last());
        if (verdict == StreamSession::Verdict::OtherSource) {
            if (!AdoptsMatchingStream(view, payload, payloadBytes, sourcePort))
                TraceClient(4, kTraceOtherStreamFrame);
            // The frame is dropped even when its stream has just been adopted: it was decoded into
            // the probe record only, and delivery starts with that stream's next frame.
            return;
        }
        if (verdict == StreamSession::Verdict::Stray) {
            TraceClient(4, kTraceFrameStray);
            return;
        }
        if (verdict == StreamSession::Verdict::Suspect) {
            // A restart has already been traced by TellStreamNews, so only a break without one is
            // reported here.
            const StreamSession::News& news = numbers.Last();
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
    // labeled markers and with marker values for a timecode: it waits for the ping reply.
    if (!view.versionKnown) {
        TraceClient(4, kTraceFrameHeld);
        // Asked for by each frame that is held, but requests merge in promptPing_ and
        // KeepAliveLoop spaces the pings, so a fast stream does not flood the server.
        RequestPromptPing();
        return;
    }
    // Decodes straight into the record that the callback gets. Only the result 1 counts as
    // failure, here and in CheckStreamFrame.
    const int decoded =
        ostra::client::DecodeFrame(view.protocol, payload, payloadBytes, &streamFrame);
    if (decoded == 1)
        TraceClient(4, kTraceFrameUnreadable);
    // Counts failures in a row and resets the run on success. The version is asked for when the
    // run equals the limit exactly, so a longer run asks only once.
    if (!CheckStreamFrame(decoded))
        return;
    const sDataDescriptions* models = streamModels_.load(std::memory_order_acquire);
    // Models are told apart by their address: a new pointer voids the earlier match, and the next
    // comparison starts from -1.
    if (models != stream_.modelsCompared) {
        stream_.modelsCompared = models;
        stream_.deliveredMatches = -1;
        stream_.numberingModels.Reset();
    }
    // Comparing each frame would be wasted work: one frame settles the match, unless two
    // numberings are interleaved and each frame must be assigned to its sender.
    if (models != nullptr && (stream_.deliveredMatches < 0 || numbers.TwoNumberings())) {
        const bool matches = FrameMatchesModels(streamFrame, *models, view.protocol.HasSkeletons());
        // The first verdict stays. If that frame did not match, the 0 kept here is what later
        // allows AdoptsMatchingStream to switch to another port.
        if (stream_.deliveredMatches < 0)
            stream_.deliveredMatches = matches ? 1 : 0;
        // Two servers on one source port: the one whose frames match the models is delivered.
        if (numbers.TwoNumberings() &&
            stream_.numberingModels.IsOthers(numbers.LastBelongs(), matches)) {
            TraceClient(4, kTraceOtherStreamFrame);
            return;
        }
    }
    const DataCallbackPair deliver = dataCallback_.Read();
    // Tested this late on purpose of order: numbering, failure run and model match stay current
    // while no callback is set.
    if (deliver.callback == nullptr)
        return;
    // Filled from the same view the frame was decoded under, so the signs and the record agree
    // when the callback runs.
    stream_.signs.restarts = streamRestarts_.load(std::memory_order_relaxed);
    std::memcpy(stream_.signs.hostVer, view.hostVer, sizeof view.hostVer);
    stream_.signs.protocol = view.protocol;
    // The callback runs on the stream's listener thread and gets the shared record itself: the
    // next frame overwrites it, and a slow callback holds up reception.
    deliver.callback(&streamFrame, deliver.user);
}

bool ClientCore::AdoptsMatchingStream(const SessionView& view, const char* payload,
                                      int payloadBytes, uint16_t sourcePort) {
    const sDataDescriptions* models = streamModels_.load(std::memory_order_acquire);
    // Only a delivered stream already found not to match (0) may be replaced. With -1 nothing has
    // been compared yet, and with 1 the present stream is the right one. The models must also be
    // those that verdict was reached with.
    if (models == nullptr || models != stream_.modelsCompared || stream_.deliveredMatches != 0 ||
        !view.versionKnown)
        return false;
    // Allocated at first need and kept for later probes. If memory runs out, the present stream
    // simply goes on.
    if (!probeFrame_) {
        sFrameOfMocapData* frame = new (std::nothrow) sFrameOfMocapData;
        if (frame == nullptr)
            return false;
        // Zeroed before anything is decoded into it or FrameRelease clears it, so neither meets
        // indeterminate values.
        std::memset(frame, 0, sizeof *frame);
        probeFrame_.reset(frame);
    }
    // Decoding into the probe leaves streamFrame, which holds the delivered stream's data,
    // untouched.
    if (ostra::client::DecodeFrame(view.protocol, payload, payloadBytes, probeFrame_.get()) == 1 ||
        !FrameMatchesModels(*probeFrame_, *models, view.protocol.HasSkeletons()))
        return false;
    stream_.numbers.Adopt(sourcePort);
    // Marks the new stream as matching, so a third port cannot replace it in turn while the models
    // stay the same.
    stream_.deliveredMatches = 1;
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
    if (news.dataPort) {
        TraceEngine(1,
                    "[Client] Frames come from the server's data port %d: they are the stream "
                    "delivered from now on, not those of source port %d heard first.",
                    static_cast<int>(dataPort), ntohs(news.port));
    }
    if (news.withdrawn) {
        // Takes back a restart counted earlier: a count raised from 2 to 3 returns to 2, and the
        // next delivered frame carries it in its signs.
        streamRestarts_.fetch_sub(1, std::memory_order_acq_rel);
        TraceEngine(2, "%swith %lld beside %lld of the other numbering.", kTraceRestartWithdrawn,
                    static_cast<long long>(news.to), static_cast<long long>(news.from));
    }
    if (news.secondStream) {
        // Streams on different ports can be separated by port alone. On one shared port only the
        // numbers differ, so it takes model definitions to choose between them.
        if (news.otherPort) {
            TraceEngine(1, "%sfrom source port %d of the server's address: only %s is delivered.",
                        kTraceSecondStream, ntohs(news.port),
                        news.dataPort || stream_.numbers.OnDataPort()
                            ? "the stream from the server's data port"
                            : "the first stream heard after the ping reply");
        } else {
            TraceEngine(1,
                        "%swith its own frame numbers (near %lld), interleaved with this one's "
                        "(near %lld): %s.",
                        kTraceSecondStream, static_cast<long long>(news.to),
                        static_cast<long long>(news.from),
                        streamModels_.load(std::memory_order_acquire) != nullptr
                            ? "the one matching the model definitions is delivered"
                            : "both are delivered until model definitions tell them apart");
        }
    }
    if (news.restart) {
        // The new source's first frames went as a second stream's: each was traced so then.
        streamRestarts_.fetch_add(1, std::memory_order_acq_rel);
        TraceEngine(2, "%s%lld to %lld.", kTraceNumberingRestarted,
                    static_cast<long long>(news.from), static_cast<long long>(news.to));
    }
}

void ClientCore::ReportConnected(const SessionView& view) {
    // Once connected, a stream datagram takes no lock here.
    if (view.connected)
        return;
    sServerDescription known;
    // The view may be older than a connection made on another thread, so the session has the last
    // word on whether this call is the one to report.
    if (!session_.Connect(&known))
        return;
    TraceEngine(
        1, "[Client] Connected. (HostApp:%s  HostVer: %d.%d.%d.%d  HostIP: %d.%d.%d.%d (%s)",
        known.hostApp, known.hostVer[0], known.hostVer[1], known.hostVer[2], known.hostVer[3],
        known.hostIP[0], known.hostIP[1], known.hostIP[2], known.hostIP[3], known.hostName);
}

// Once per connection and server address: the name does not change with each reply_.
void ClientCore::StartHostNameLookup(in_addr address) {
    if (!session_.FirstLookupOf(address))
        return;
    const unsigned char* octet = reinterpret_cast<const unsigned char*>(&address);
    TraceEngine(2, "[Client] Looking up the host name of %d.%d.%d.%d.", octet[0], octet[1],
                octet[2], octet[3]);
    if (!hostLookup_->Start(address))
        TraceClient(3, "[Client] Unable to get host information.");
}
