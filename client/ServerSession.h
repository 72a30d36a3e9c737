// ServerSession: what the engine knows of its server on this connection: its address and
// command port, its identity and protocol version, whether it is connected and whether its
// version is being learnt again. The listeners read it once per datagram, as one SessionView,
// without a lock; ping replies, the start-up and the stream's signs of a restart write it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"
#include "client/Published.h"
#include "platform/Sockets.h"

namespace ostra::client {

// One datagram's view of the session.
struct SessionView {
    uint32_t hostAddress = 0;          // the server's address, network order; 0 none yet
    uint16_t commandPort = 0;          // the server's command port, network order
    PalluxProtocol protocol = {0, 0};  // what frames and replies are decoded under
    unsigned char hostVer[4] = {};     // the server application's version
    bool versionKnown = false;         // a ping reply told the version on this connection
    bool relearning = false;           // ... and it is being learnt again
    bool connected = false;
    uint32_t connection = 0;      // counts the connections: a new one starts afresh
    uint32_t versionChanges = 0;  // counts the versions told since: records start empty

    // The server has answered a ping on this connection.
    bool Answered() const { return versionKnown || relearning; }
    bool FromServer(const sockaddr_in& from) const { return from.sin_addr.s_addr == hostAddress; }
};

// What the stream thread tells of the frame it hands to the data callback, for whatever the
// callback passes the frame on through. [stream thread, inside the data callback]
struct StreamSigns {
    unsigned restarts = 0;  // how often the server started its numbering again so far
    unsigned char hostVer[4] = {};
    PalluxProtocol protocol = {0, 0};
};

class ServerSession {
public:
    ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // [any thread, no lock]
    SessionView View() const { return view_.Read(); }

    // A new connection to `server`'s command port (host order): nothing is known of it yet.
    // [the thread that initialises]
    void Begin(in_addr server, unsigned short commandPort);

    // What a ping reply did.
    struct PingNews {
        bool otherHost = false;  // it came from another address: ignored
        bool changed = false;    // the version changed from `was`
        bool relearnt = false;   // the version was being learnt again
        unsigned char was[2] = {};
    };
    // Takes the reply's source as the server's endpoint and its identity and version as the
    // server's, unless it came from another address. [command listener]
    PingNews AcceptPingReply(const sockaddr_in& from, const sPeerIdentity& peer);
    // Marks the session connected: true the first time on this connection, with a copy of
    // the description in *known. [any listener]
    bool Connect(sServerDescription* known);
    // Frames are held until the next ping reply: true when this starts it (false while a
    // reply is awaited already). [stream thread]
    bool Relearn();

    // 0 with a consistent copy, or 3 (target left alone) while no server address is known.
    // [any thread]
    int Description(sServerDescription* target) const;
    // [the lookup's thread]
    void SetHostName(const char* name);
    // Where every datagram to the server goes. [any thread]
    sockaddr_in Endpoint() const;
    // True once per connection and address: the server's name is to be looked up. [command
    // listener]
    bool FirstLookupOf(in_addr address);

private:
    void PublishLocked();

    // Guards everything below but view_, which it publishes.
    mutable std::mutex lock_;
    sServerDescription description_;  // protocolVer governs decoding
    sockaddr_in endpoint_;
    SessionView now_;
    bool nameLookedUp_ = false;
    in_addr nameLookedUpFor_ = {};
    Published<SessionView> view_;
};

}  // namespace ostra::client
