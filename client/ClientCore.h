// ClientCore: the client engine behind PalluxClient in multicast mode, and the base of the
// unicast engine. It joins the parts of one client: the transport (sockets and listener
// threads, client/Transport.h), the session (what is known of the server, read once per
// datagram, client/ServerSession.h), the replies (requests and their replies,
// client/Replies.h) and the decoders (functions of the protocol version, client/Decoders.h).
// What it does itself is the stream: which frames go on to the data callback, and the
// keep-alive pings that keep the version current.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "client/HostNameLookup.h"
#include "client/NumberingModels.h"
#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"
#include "client/Published.h"
#include "client/Replies.h"
#include "client/ServerSession.h"
#include "client/StreamSession.h"
#include "client/Transport.h"
#include "platform/Event.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"

class ClientCore {
public:
    ClientCore() : ClientCore(false) {}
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
    // unless set before). 0 success, 1 already initialised, 3 failure; settings no server can
    // be reached with fail with a level-3 trace that names them: a port above 65535 and, in
    // multicast mode, a group that is no multicast address or the same port for commands and
    // data.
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

    // The multicast data socket lent to a reader's thread, which then receives the stream
    // itself (see Transport::LendDataSocket; unicast has no data listener, and never lends).
    // [any thread]
    SOCKET LendDataSocket() { return transport_.LendDataSocket(); }
    // [the borrower] The datagram handled as the data listener does: the bytes received.
    int HandleLentDatagram() { return transport_.HandleLentDatagram(); }
    // [the borrower]
    void EndDataSocketLoan(bool giveBack = false, bool foundWaiting = false) {
        transport_.EndDataSocketLoan(giveBack, foundWaiting);
    }
    // [any thread] See Transport::SetRestStarted.
    void SetLendReady(ostra::client::Transport::RestStarted function, void* user) {
        transport_.SetRestStarted(function, user);
    }

    // Sends the text as a PLX_MESSAGESTRING without waiting.
    void SendMessage(const char* text);

    // ---- Decoders: turn payloads into records under the server's protocol version ----
    //
    // Each forwards to the function of the same name in client/Decoders.h (which says what
    // it does) with the version the server told in its last ping reply, read once per
    // payload without a lock. [any thread; one thread per record]

    int DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame);
    int DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet);
    int DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body);
    // The record stays this engine's until it is destroyed (records handed out before stay
    // valid).
    sDataDescriptions* DecodeDataDescriptions(const char* payload, int nDataBytes);
    int DecodeRigidBodyDef(const char*& pos, const char* end, sRigidBodyDef& def);

    // ---- Record ownership ----
    //
    // Every array a frame record points to was made by the decoders and belongs to the
    // record; an array is replaced (or reused when it already has room) by the next decode
    // and released when the record is cleared or the engine goes. Descriptions records are
    // kept, each with its own copy of its payload, until the engine goes.

    // Releases every array the frame holds, then sets all its bytes to zero. [any thread]
    static void ClearFrame(sFrameOfMocapData& frame);

    // ---- Keep-alive and re-learning ----
    //
    // While initialised the engine pings the server again every kKeepAlivePingMs: each reply
    // sets the protocol version anew, and in unicast mode the ping keeps the server's record
    // of this client, so a restarted server streams to it again. A run of
    // kFailedFramesBeforeRelearning stream frames that fail to decode, or a break in the frame
    // numbers (ostra::client::StreamSession), mean the server may have restarted under
    // another version: the engine pings at once and holds stream frames back (drops them,
    // with a level-4 trace each) until the reply, as before the first one.
    static constexpr int kKeepAlivePingMs = 2000;
    static constexpr int kPromptPingSpacingMs = 200;  // prompt pings at most this often
    static constexpr int kFailedFramesBeforeRelearning = 3;
    // How often the stream showed that the server started its numbering again (or came back
    // on another source port) since this engine was made, less the restarts withdrawn (the
    // numbering taken for restarted went on). [any thread]
    unsigned StreamRestarts() const { return streamRestarts_.load(std::memory_order_acquire); }
    // What the stream shows of the frame being delivered, for whatever the data callback hands
    // it to. [stream thread, inside the data callback]
    const ostra::client::StreamSigns& Signs() const { return stream_.signs; }

protected:
    // streamOnCommandSocket: the stream arrives at the command socket, told from frame replies
    // by its source port (unicast).
    explicit ClientCore(bool streamOnCommandSocket);

    int StartCommandListener();

    // Steps shared by both start-ups: everything before the sockets are opened. True to go on;
    // false with *result set (1 or 3) when Initialize ends there.
    bool PrepareInitialize(char* myAddress, char* serverAddress, int commandPort, int dataPort,
                           bool multicast, int* result);
    // False, with a level-3 trace naming the setting, for ports above 65535 and, in multicast
    // mode, a group that is no multicast address or a data port equal to the command port.
    bool SettingsUsable(int commandPort, int dataPort, bool multicast);
    // Builds the ping in pingPacket_ and sends it: the send's result.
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
    // What the transport's listeners hand on (`engine` is this engine).
    static void OnCommandListenerStart(void* engine);
    static void OnCommandDatagram(void* engine, const sDatagram& packet, int received,
                                  const sockaddr_in& from);
    static void OnDataDatagram(void* engine, const sDatagram& packet, int received,
                               const sockaddr_in& from);
    // Each datagram is handled under the one view of the session read when it arrived.
    void HandleCommand(const sDatagram& packet, int received, const sockaddr_in& from);
    void HandleData(const sDatagram& packet, int received, const sockaddr_in& from);
    void HandlePingReply(const sDatagram& packet, const sockaddr_in& from, int received,
                         int payloadBytes);
    void HandleStreamFrame(const ostra::client::SessionView& view, const char* payload,
                           int payloadBytes, uint16_t sourcePort);
    // A frame of a second stream while the stream delivered does not match the models: true
    // when this one does, and it has been adopted as the stream.
    bool AdoptsMatchingStream(const ostra::client::SessionView& view, const char* payload,
                              int payloadBytes, uint16_t sourcePort);
    // Tells what the stream session settled with the last frame.
    void TellStreamNews(const ostra::client::StreamSession::News& news);
    // True when the datagram's source is the server; otherwise traces that it is ignored.
    static bool FromServer(const ostra::client::SessionView& view, const sockaddr_in& from);
    void ReportConnected(const ostra::client::SessionView& view);
    // Hands a datagram from the server to the raw callback, if one is set. The unset case is
    // one relaxed load, so the data path costs nothing more without a tap.
    void Tap(const sDatagram& packet, int received) {
        if (rawTapSet_.load(std::memory_order_relaxed))
            CallRawTap(packet, received);
    }
    void CallRawTap(const sDatagram& packet, int received);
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

    // ---- Engine state ----
    sDataDescriptions* descriptions;  // newest model definitions; none until decoded
    sFrameOfMocapData streamFrame;    // filled from the frame stream, passed to the callback
    int initialized = 0;
    std::atomic<bool> stopping{false};  // the keep-alive thread is to end
    const bool streamOnCommandSocket_;
    WSADATA wsaData = {};
    in_addr localAddress = IPv4(127, 0, 0, 1);
    in_addr multicastAddress = IPv4(239, 255, 42, 99);
    in_addr serverAddress = IPv4(255, 255, 255, 255);
    unsigned short localCommandPort = 0;
    unsigned short commandPort = ostra::client::kDefaultCommandPort;
    unsigned short dataPort = ostra::client::kDefaultDataPort;
    char multicastText[128] = "239.255.42.99";
    ostra::Thread keepAliveThread_;
    std::unique_ptr<ostra::Event> keepAliveWake_;  // a prompt ping is wanted, or stopping
    std::atomic<bool> promptPing_{false};
    std::atomic<unsigned> pingReplies_{0};  // accepted ping replies, for the keep-alive thread
    sDatagram pingPacket_;                  // the pings' own datagram
    // The callbacks and their user pointers as the listeners read them, with no lock; each is
    // written under stateLock_.
    struct DataCallbackPair {
        DataCallbackFunc callback;
        void* user;
    };
    struct RawCallbackPair {
        RawCallbackFunc callback;
        void* user;
    };
    ostra::client::Published<DataCallbackPair> dataCallback_{DataCallbackPair{nullptr, nullptr}};
    ostra::client::Published<RawCallbackPair> rawCallback_{RawCallbackPair{nullptr, nullptr}};
    std::atomic<bool> rawTapSet_{false};  // a raw callback is set
    // Looks up the server's name into a buffer of its own, never waited for; its result is
    // dropped once the engine has gone or connected again.
    std::unique_ptr<ostra::client::HostNameLookup> hostLookup_;

    // Guards multicastAddress and multicastText, and orders the writers of the callbacks.
    // Held only for short copies, never while calling out.
    mutable std::mutex stateLock_;
    int socketLibraryStarts_ = 0;  // successful WSAStartup calls not yet released

    // The sockets and the listeners.
    ostra::client::Transport transport_;
    // The server: its address, version and state on this connection.
    ostra::client::ServerSession session_;
    // The newest model definitions a request returned on this connection: frames of a second
    // stream are compared with them while the stream delivered does not match them.
    std::atomic<const sDataDescriptions*> streamModels_{nullptr};
    std::atomic<unsigned> streamRestarts_{0};  // see StreamRestarts

    // The stream's state: only the thread that handles stream frames touches it (and the
    // stream record), so the way to the data callback takes no lock. A new connection or a
    // new version, as the session's view tells them, starts it afresh.
    struct StreamState {
        uint32_t connection = 0;      // the session's connection it belongs to
        uint32_t versionChanges = 0;  // the version changes it has seen
        int failedFrameRun = 0;
        ostra::client::StreamSession numbers;
        // The models last compared, and whether the stream delivered matches them (-1 not
        // known yet, 0 no, 1 yes).
        const sDataDescriptions* modelsCompared = nullptr;
        int deliveredMatches = -1;
        // Two numberings on one source: which one's frames match the models.
        ostra::client::NumberingModels numberingModels;
        ostra::client::StreamSigns signs;  // what the delivered frame's stream shows
    };
    StreamState stream_;
    // Starts the stream's state afresh when the view tells a new connection or version.
    void FollowSession(const ostra::client::SessionView& view);
    // A second stream's frame is decoded here to compare it; made only when first needed.
    struct FrameRelease {
        void operator()(sFrameOfMocapData* frame) const;
    };
    std::unique_ptr<sFrameOfMocapData, FrameRelease> probeFrame_;

    // The requests and their replies, and the records the replies leave.
    ostra::client::Replies replies_;

    // ---- Record ownership ----
protected:
    // Releases the arrays of both frame records (which are cleared) and every descriptions
    // record made: what the engine's destruction does. Nothing handed out before stays valid.
    void ReleaseRecords();
    ostra::client::PalluxProtocol DecodingProtocol() const;

private:
    static int SendRequest(void* engine, const sDatagram& datagram);
};
