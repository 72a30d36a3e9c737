// Transport: the engine's sockets and listener threads. The command socket (requests out,
// replies in, and in unicast mode the stream too) and, in multicast mode, the data socket that
// joins the group; each has a listener thread that receives into a buffer of its own and hands
// each datagram on to the Receiver, on that thread.
#pragma once

#include <atomic>
#include <mutex>

#include "client/PalluxWire.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"

namespace ostra::client {

class Transport {
public:
    // What the listeners hand each datagram to: plain functions of their owner, so that no
    // listener reads the owner's virtual table while the owner is being destroyed. `packet`
    // holds `received` bytes (recvfrom's result) and stays the listener's: the next receive
    // writes it again.
    using Hand = void (*)(void* owner, const sDatagram& packet, int received,
                          const sockaddr_in& from);
    struct Receiver {
        void* owner;
        void (*commandListenerStart)(void* owner);  // [command listener] before its first receive
        Hand command;                               // [command listener]
        Hand data;                                  // [data listener]
    };

    explicit Transport(const Receiver& receiver);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // [the thread that initialises, for all below but Send]

    // True while a command socket is open (its listener may have outlived a failed start-up).
    bool CommandOpen() const { return commandSocket_.load() != INVALID_SOCKET; }
    // Takes `socket` as the command socket (asking for a large receive buffer) and starts its
    // listener: 0, or 3 (the socket is closed) when no thread can be started.
    int StartCommand(SOCKET socket);
    // Starts the data listener, which opens the data socket on `local`:`port`, joined to
    // `group`. When it cannot, the listener ends with a level-3 trace and no stream arrives.
    void StartData(in_addr local, unsigned short port, in_addr group);
    // Ends both listeners and closes both sockets; afterwards the transport can start again.
    void Stop();

    // Sends the datagram from the command socket: the send's result. [any thread]
    int Send(const sDatagram& datagram, const sockaddr_in& to) const;

private:
    void CommandLoop();
    void DataLoop(in_addr local, unsigned short port, in_addr group);
    // Receives into `packet` and hands each datagram on, until Stop.
    void ReceiveUntilStopped(SOCKET socket, sDatagram& packet, Hand hand);

    const Receiver receiver_;
    std::atomic<bool> stopping_{false};
    std::atomic<SOCKET> commandSocket_{INVALID_SOCKET};
    std::atomic<SOCKET> dataSocket_{INVALID_SOCKET};
    // Orders the data listener's socket against Stop: it publishes dataSocket_, or sees
    // stopping_ and closes its socket again.
    std::mutex socketLock_;
    ostra::Thread commandThread_;
    ostra::Thread dataThread_;
    sDatagram commandPacket_;  // the command listener's receive buffer
    sDatagram dataPacket_;     // the data listener's receive buffer
};

}  // namespace ostra::client
