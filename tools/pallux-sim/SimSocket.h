// One UDP socket of the simulator, over the platform layer's socket face. Addresses are in
// host order (first octet in the top byte), ports in host order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/SocketTypes.h"

namespace ostra::sim {

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint& o) const { return address == o.address && port == o.port; }
};

std::string FormatEndpoint(const Endpoint& e);

class SimSocket {
public:
    SimSocket() = default;
    ~SimSocket() { Close(); }
    SimSocket(const SimSocket&) = delete;
    SimSocket& operator=(const SimSocket&) = delete;

    // Opens and binds; port 0 takes a free one. A shared port may be bound by other sockets
    // that share it too (the members of a multicast group on this computer). False with
    // `error` naming the failure.
    bool Open(Endpoint bindTo, std::string& error, bool shared = false);
    // Multicast sends leave through `interfaceAddress`, with this TTL, looped back to this
    // computer's own members.
    bool SetMulticastSender(uint32_t interfaceAddress, int ttl, std::string& error);
    // Receives the group's datagrams that arrive on `interfaceAddress`.
    bool JoinGroup(uint32_t group, uint32_t interfaceAddress, std::string& error);
    uint16_t LocalPort() const;

    // The bytes sent, or -1.
    int SendTo(Endpoint to, const std::vector<uint8_t>& bytes);
    // Blocks for one datagram: its length (cut to `capacity`), 0 after Shutdown, -1 on error.
    int Receive(uint8_t* buffer, int capacity, Endpoint& from);
    // Wakes a thread blocked in Receive.
    void Shutdown();
    void Close();

private:
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace ostra::sim
