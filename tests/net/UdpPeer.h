// UdpPeer: one UDP socket of a test, bound to an address on loopback (or in a test namespace),
// with a thread that receives every datagram and keeps it until the test takes it. A responder
// may answer datagrams as they arrive, on that thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/SocketLibraryUse.h"
#include "platform/Sockets.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;

struct Received {
    Bytes bytes;
    sockaddr_in from;
    uint16_t Command() const;  // 0xFFFF when shorter than a header
    uint16_t FromPort() const;
    std::string FromAddress() const;
};

// A socket address from dotted text and a host-order port.
sockaddr_in Endpoint(const std::string& address, uint16_t port);
// A UDP port that is free on `address` right now, outside the ephemeral range, so that no
// socket bound to port 0 meanwhile takes it.
uint16_t FreeUdpPort(const std::string& address = "127.0.0.1");

class UdpPeer {
public:
    using Responder = std::function<void(const Received&, UdpPeer&)>;

    // Binds to address:port (0 takes a free port) and starts receiving. Check Ok().
    explicit UdpPeer(const std::string& address = "127.0.0.1", uint16_t port = 0,
                     Responder responder = nullptr);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool Ok() const { return socket_ != INVALID_SOCKET; }
    uint16_t Port() const { return port_; }
    const std::string& Address() const { return address_; }

    // Multicast sends leave through the peer's own address.
    bool SetMulticastInterface();
    bool SendTo(const sockaddr_in& to, const Bytes& bytes);
    bool SendTo(const std::string& address, uint16_t port, const Bytes& bytes);

    // The next datagram not yet taken, waiting up to timeoutMs; false on time-out.
    bool Next(Received& out, int timeoutMs);
    // Waits until `count` datagrams have arrived in all (taken or not); false on time-out.
    bool WaitForCount(size_t count, int timeoutMs);
    size_t CountReceived() const;
    // Drops what has not been taken.
    void Clear();

private:
    void ReceiveLoop();

    SocketLibraryUse library_;
    std::string address_;
    uint16_t port_ = 0;
    SOCKET socket_ = INVALID_SOCKET;
    Responder responder_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Received> queue_;
    size_t total_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace nettest
