// ClientCore: the client engine behind PalluxClient in multicast mode, and the base of the
// unicast engine. It owns the sockets, listener threads, buffers and records of one client.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "client/HostNameLookup.h"
#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"
#include "platform/Event.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"

namespace ostra::client {
struct DescriptionsBlock;
}

class ClientCore {
public:
    ClientCore();
    virtual ~ClientCore();
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // ---- Engine operations (start-up, listeners, requests) ----
    //
    // Start-up and shut-down are called from one thread, never from inside the data callback.
    // The requests are made from one thread at a time.

    // Finds the local interface, opens the command socket (and the multicast receiver), starts
    // the listeners and pings the server. myAddress may be null or empty: the first local
    // interface is used, and an empty (not null) buffer of 16 characters receives its dotted
    // address. serverAddress must not be null; empty means this computer, and then it
    // receives the local address. Ports of 0 or less keep the current ones (1510 and 1511
    // unless set before). 0 success, 1 already initialised, 3 failure.
    virtual int Initialize(char* myAddress, char* serverAddress, int commandPort, int dataPort);
    // The same with data port 0.
    virtual int Initialize(char* myAddress, char* serverAddress, int commandPort);

    // Ends the listeners and closes the sockets: 0, or -1 when not initialised. Afterwards
    // Initialize works again; ports, addresses and the newest model definitions are kept.
    int Uninitialize();

    // Stores the function that receives each decoded stream frame, on a listener thread, and
    // its user pointer: 0.
    int SetDataCallback(DataCallbackFunc callback, void* user);

    // Stores the function that sees every datagram taken from the server, whole and before
    // it is decoded, on the listener thread that received it, and its user pointer (null
    // removes it): 0.
    int SetRawCallback(RawCallbackFunc callback, void* user);

    // The multicast group to join, as dotted text (cut to 127 characters); takes effect at the
    // next Initialize.
    void SetMulticastAddress(const char* address);

    // What is known of the server: 0 with a consistent copy in *target, or 3 (target left
    // alone) while no server address is known.
    int GetServerDescription(sServerDescription* target);

    // Asks for the model definitions (3 tries of 100 ms). On a reply *target receives the
    // record made from it (kept by this engine until it goes) and the result is its count; 0
    // with *target unchanged when the server does not answer. Only a definition that arrives
    // while this request waits is decoded: the engine keeps one record per answered request.
    int GetDataDescriptions(sDataDescriptions** target);

    // Sends a text request and waits for the reply: tries x waitMs. 0: *reply points to the
    // reply bytes and *replyBytes holds their count; the bytes are a copy that stays valid until
    // the next request. 3: no reply (or 0 tries), *reply none. 4: the server did not recognise
    // the request, *reply none. 1: another kind of reply arrived, *reply unchanged.
    int SendMessageAndWait(const char* request, int tries, int waitMs, void** reply,
                           int* replyBytes);

    // Asks for one frame and waits 500 ms: the engine's requestedFrame (the same record every
    // time, rewritten by each frame reply), or none without a reply.
    sFrameOfMocapData* GetLastFrameOfData();

    // Sends the text as a PLX_MESSAGESTRING without waiting.
    void SendMessage(const char* text);

    // ---- Decoders: turn payloads into records under the server's protocol version ----
    //
    // The version is serverDescription.protocolVer (major, minor), read once per payload.
    // A decoder reads only the bytes it is given: nDataBytes, or the end pointer, is a hard
    // limit. Pass ReceivedPayloadBytes() of the datagram, never the header's nDataBytes alone.
    // They trace through PalluxHelper::TraceMessage; the only lock they take is the brief one
    // that reads the version.

    // Decodes a PLX_FRAME_OF_DATA payload into `frame`. Result: the bytes the frame occupies
    // (32 or more), or 1 when it fails. A frame fails on a count out of range, a body with
    // more than 10 markers, no memory for an array, or any field that lies past nDataBytes
    // ("[Client] Packet data bytes exceeded.", whatever section it is in; all 16 trailer
    // bytes must be there, though only 12 are read). A failed record is not to be passed on,
    // but stays safe to decode into again and to clear: every count in it stays within the
    // array it describes. Counts the protocol leaves unbounded are kept within the received
    // bytes: a negative or oversized marker count of a marker set, or segment count of a
    // skeleton, fails the frame; a negative loose-marker count is read as none. Names are cut
    // to fit their 256-byte fields and always end with a NUL. `frame` must be zero-filled or
    // have been filled by these decoders only.
    int DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame);

    // One marker set at `pos`. Result: the bytes read (the position is advanced), or 0 when
    // the set runs past `end`, has a negative marker count, or no memory is left (the
    // position is not advanced; the sample keeps a consistent count and array).
    int DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet);

    // One rigid body or skeleton segment at `pos`. Result: the bytes read (36 + 12 n below
    // major 2, 40 + 20 n from 2 on; the position is advanced), or 1 when the body is refused:
    // more than 10 markers, bytes past `end`, or no memory. A refused body keeps its marker
    // count and arrays. Below major 2 the per-marker values and extra value are not touched.
    int DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body);

    // Decodes a PLX_MODEL_DEFINITION payload into a new record that this engine owns until
    // it is destroyed (records handed out before stay valid). Result: the record, or none
    // when memory runs out or the payload runs past nDataBytes anywhere (texts included).
    // At most 200 entries are kept (more are traced at level 3 and not read); a skeleton
    // keeps at most 200 bodies and passes over the rest. A negative entry count gives an
    // empty record; a negative marker or body count, like a cut payload, gives none. An entry
    // of unknown type is kept, counted, with its type and an empty def, and ends the
    // decoding, since nothing tells where the next entry starts.
    sDataDescriptions* DecodeDataDescriptions(const char* payload, int nDataBytes);

    // One rigid-body definition at `pos`: the name (major 2 and later), then id, secondId,
    // x, y, z. Result: the bytes read (the position is advanced), or 0 when it runs past
    // `end` (the position is not advanced).
    int DecodeRigidBodyDef(const char*& pos, const char* end, sRigidBodyDef& def);

    // ---- Record ownership ----
    //
    // Every array a frame record points to was made by the decoders and belongs to the
    // record; an array is replaced (or reused when it already has room) by the next decode
    // and released when the record is cleared or the engine goes. Descriptions records are
    // kept, each with its own copy of its payload, until the engine goes.

    // Releases every array the frame holds, then sets all its bytes to zero.
    static void ClearFrame(sFrameOfMocapData& frame);

    // ---- Keep-alive and re-learning ----
    //
    // While initialised the engine pings the server again every kKeepAlivePingMs: each reply
    // sets the protocol version anew, and in unicast mode the ping keeps the server's record
    // of this client, so a restarted server streams to it again. A run of
    // kFailedFramesBeforeRelearning stream frames that fail to decode, or frame numbers that
    // go back by more than kFrameNumberRestartStep, mean the server may have restarted under
    // another version: the engine pings at once and holds stream frames back (drops them)
    // until the reply, as before the first one.
    static constexpr int kKeepAlivePingMs = 2000;
    static constexpr int kPromptPingSpacingMs = 200;  // prompt pings at most this often
    static constexpr int kFailedFramesBeforeRelearning = 3;
    static constexpr int kFrameNumberRestartStep = 100;

protected:
    // The body of the command listener thread; the unicast engine has its own.
    virtual void CommandListenerLoop();

    // Sends sendPacket from the command socket to the server endpoint: the send's result.
    int SendPacket();
    int StartCommandListener();
    int StartDataListener();
    void DataListenerLoop();
    void ReportConnected();

    // Steps shared by both start-ups: everything before the sockets are opened. True to go on;
    // false with *result set (1 or 3) when Initialize ends there.
    bool PrepareInitialize(char* myAddress, char* serverAddress, int commandPort, int dataPort,
                           int* result);
    // Takes `socket` as the command socket and starts the listener on it: 0, or 3 (the socket
    // is closed) when no thread can be started.
    int StartCommandListenerOn(SOCKET socket);
    // Builds the ping in sendPacket and sends it: the send's result.
    int SendPing();
    // Sends `datagram` from the command socket to the server endpoint: the send's result.
    int SendDatagram(const sDatagram& datagram);
    // Starts the keep-alive pings (the end of a successful Initialize).
    void StartKeepAlive();
    void KeepAliveLoop();
    // Asks the keep-alive thread for a ping now (at most one per kPromptPingSpacingMs).
    void RequestPromptPing();
    // The server's version may have changed: hold frames back and ping at once.
    void RelearnVersion();
    // Decides whether a decoded stream frame may go on; false when it starts re-learning.
    bool CheckStreamFrame(int decoded);
    // Ends every thread and closes every socket (Uninitialize and destruction).
    void StopListening();
    // Releases the socket library as often as this engine has started it.
    void ReleaseSocketLibrary();
    // The command listener's receive loop; streamOnCommandSocket tells frames of the stream
    // from frame replies by source port (unicast).
    void ReceiveCommands(bool streamOnCommandSocket);
    void HandleCommand(int received, const sockaddr_in& from, bool streamOnCommandSocket);
    void HandleData(int received, const sockaddr_in& from);
    void HandlePingReply(const sockaddr_in& from, int received, int payloadBytes);
    void HandleStreamFrame(const char* payload, int payloadBytes);
    void HandleFrameReply(const char* payload, int payloadBytes, bool streamOnCommandSocket);
    void HandleModelDefinition(const char* payload, int payloadBytes);
    // True when the datagram's source is the server; otherwise traces that it is ignored.
    bool FromServer(const sockaddr_in& from);
    // Hands a reply to the waiting request, if any, and wakes it.
    void DeliverReply(unsigned short command, const char* bytes, int count,
                      sDataDescriptions* replyDescriptions);
    // Hands a datagram from the server to the raw callback, if one is set. The unset case is
    // one relaxed load, so the data path costs nothing more without a tap.
    void Tap(const sDatagram& packet, int received) {
        if (rawTapSet_.load(std::memory_order_relaxed))
            CallRawTap(packet, received);
    }
    void CallRawTap(const sDatagram& packet, int received);
    // True when the datagram's source is the server's address; nothing is traced.
    bool IsServerAddress(const sockaddr_in& from) const;
    // The same with replyLock_ held; true when the request is to be woken. A reply owed to an
    // earlier try is dropped: false, and *stray set.
    bool FillReplyLocked(unsigned short command, const char* bytes, int count,
                         sDataDescriptions* replyDescriptions, bool* stray);
    // Starts the lookup of the server's host name for this connection.
    void StartHostNameLookup(in_addr address);

    // An IPv4 address from its four numbers, first octet first.
    static in_addr IPv4(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
        in_addr address;
        unsigned char* octet = reinterpret_cast<unsigned char*>(&address);
        octet[0] = a;
        octet[1] = b;
        octet[2] = c;
        octet[3] = d;
        return address;
    }

    // The kinds of reply a request can get, as bits of RequestReply::strayKinds.
    static unsigned ReplyKind(unsigned short command) {
        switch (command) {
            case PLX_TEXT_REPLY:
                return 1u;
            case PLX_UNRECOGNIZED_REQUEST:
                return 2u;
            case PLX_MODEL_DEFINITION:
                return 4u;
            case PLX_FRAME_OF_DATA:
                return 8u;
            default:
                return 0u;
        }
    }

    // ---- Engine state ----
    DataCallbackFunc dataCallback = nullptr;
    sServerDescription serverDescription;  // protocolVer governs decoding
    sDataDescriptions* descriptions;       // newest model definitions; none until decoded
    sDatagram sendPacket;                  // one datagram at a time, from the caller's thread
    sDatagram dataPacket;                  // receive buffer of the data listener
    sDatagram commandPacket;               // receive buffer of the command listener
    sFrameOfMocapData streamFrame;         // filled from the frame stream, passed to dataCallback
    sFrameOfMocapData requestedFrame;      // filled by replies to PLX_FRAME_REQUEST
    int initialized = 0;
    std::atomic<bool> stopping{false};
    WSADATA wsaData = {};
    in_addr localAddress = IPv4(127, 0, 0, 1);
    in_addr multicastAddress = IPv4(239, 255, 42, 99);
    in_addr serverAddress = IPv4(255, 255, 255, 255);
    sockaddr_in serverEndpoint = {};  // where every datagram goes
    unsigned short localCommandPort = 0;
    unsigned short commandPort = ostra::client::kDefaultCommandPort;
    unsigned short dataPort = ostra::client::kDefaultDataPort;
    std::atomic<SOCKET> commandSocket{INVALID_SOCKET};
    std::atomic<SOCKET> dataSocket{INVALID_SOCKET};
    char multicastText[128] = "239.255.42.99";
    std::unique_ptr<ostra::Event> commandConfirmed;  // a reply has arrived for the request
    ostra::Thread commandThread;
    ostra::Thread dataThread;
    ostra::Thread keepAliveThread_;
    std::unique_ptr<ostra::Event> keepAliveWake_;  // a prompt ping is wanted, or stopping
    std::atomic<bool> promptPing_{false};
    std::atomic<unsigned> pingReplies_{0};  // accepted ping replies, for the keep-alive thread
    sDatagram pingPacket_;                  // the keep-alive thread's own datagram
    void* dataCallbackUser = nullptr;
    RawCallbackFunc rawCallback_ = nullptr;  // with rawCallbackUser_, under stateLock_
    void* rawCallbackUser_ = nullptr;
    std::atomic<bool> rawTapSet_{false};  // rawCallback_ is not null
    // Looks up the server's name into a buffer of its own, never waited for; its result is
    // dropped once the engine has gone or connected again.
    std::unique_ptr<ostra::client::HostNameLookup> hostLookup_;

    // Guards what the listeners, the lookup and the callers share: serverDescription,
    // serverEndpoint, multicastAddress and multicastText, dataCallback and dataCallbackUser,
    // rawCallback_ and rawCallbackUser_, descriptions. Held only for short copies, never while
    // calling out.
    mutable std::mutex stateLock_;
    // Orders the data listener's socket against Uninitialize: it publishes dataSocket, or
    // sees stopping and closes its socket again.
    std::mutex socketLock_;
    // Held by a listener while it fills a frame record (and, for the stream, while the callback
    // reads it), and by Initialize while it clears them: the unicast start-up may find its
    // listener still running from an attempt whose ping could not be sent.
    std::mutex streamFrameLock_;
    std::mutex requestedFrameLock_;
    // Frames and replies are decoded only under a version the server has told in a ping reply
    // since this connection began: before that they would be read as protocol 0.0.
    std::atomic<bool> versionKnown_{false};
    // The version is being learnt again after signs of a restart (stateLock_).
    bool relearning_ = false;
    // The stream's recent past, on the thread that handles stream frames (streamFrameLock_).
    int failedFrameRun_ = 0;
    bool streamNumbered_ = false;
    int lastFrameNumber_ = 0;
    // The address whose name was looked up on this connection (stateLock_).
    bool nameLookedUp_ = false;
    in_addr nameLookedUpFor_ = {};
    int socketLibraryStarts_ = 0;  // successful WSAStartup calls not yet released

    // What a waiting request needs of its reply, copied by the command listener before it
    // wakes the request, so that later datagrams on the command socket cannot change it.
    struct RequestReply {
        bool waiting;                     // a request is waiting; the listener may fill in
        int wanted;                       // the Command it waits for; -1 any reply
        unsigned request;                 // counts the requests made
        bool arrived;                     // filled in since the request began to wait
        unsigned short command;           // Command of the reply
        sDataDescriptions* descriptions;  // PLX_MODEL_DEFINITION: the record it produced
        int textBytes;                    // PLX_TEXT_REPLY: the reply's bytes
        char text[ostra::client::kMaxPayloadBytes];
        // A request sent more than once may be answered once for each try, and replies carry
        // nothing that tells which request they answer: the answers still owed to the earlier
        // tries of the last requests, replies of the kinds in strayKinds (ReplyKind bits) that
        // arrive before straysUntil, are theirs, not the waiting request's.
        int strays;
        unsigned strayKinds;
        std::chrono::steady_clock::time_point straysUntil;
    };
    std::mutex replyLock_;
    RequestReply reply_ = {};

private:
    struct ReplySeen {
        unsigned short command;
        sDataDescriptions* descriptions;
        int textBytes;
    };
    // Sends the datagram in sendPacket and waits for a reply, up to `tries` times `waitMs`.
    // A try ends on a reply whose command is `wanted` (any reply when wanted is negative).
    // True with what the request needs of that reply. `answers` are the ReplyKind bits of
    // the replies a server gives this request: those its unanswered tries may still bring.
    bool AwaitReply(int tries, int waitMs, int wanted, unsigned answers, ReplySeen* seen);

    // ---- Record ownership ----
protected:
    // Releases the arrays of both frame records (which are cleared) and every descriptions
    // record made: what the engine's destruction does. Nothing handed out before stays valid.
    void ReleaseRecords();
    // Releases the newest descriptions record, which nobody took.
    void DiscardNewestDescriptions(sDataDescriptions* record);

private:
    ostra::client::PalluxProtocol DecodingProtocol() const;
    ostra::client::DescriptionsBlock*
        madeDescriptions_;  // every descriptions record made, newest first
};
