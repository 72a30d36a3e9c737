// A frame queue's reader that receives the multicast stream itself while it waits for a frame,
// instead of being woken by the data listener for each one: the engine lends it the data
// socket (ClientCore::LendDataSocket) and the frames it handles reach the queue as the
// listener's do. A wake-up socket of its own, on the loopback address, ends every wait at once
// when the queue closes.
#pragma once

#include <atomic>

#include "platform/Sockets.h"

class ClientCore;

namespace ostra::client {

class QueueReceiver {
public:
    enum class Turn {
        Handled,  // a datagram was received and handled (it may or may not have been a frame)
        Quiet,    // none came in time, or the wait was ended by WakeForGood
        NotLent,  // the data listener has the socket: wait for it to queue the frame
    };

    explicit QueueReceiver(ClientCore& engine);
    ~QueueReceiver();
    QueueReceiver(const QueueReceiver&) = delete;
    QueueReceiver& operator=(const QueueReceiver&) = delete;

    // False when no wake-up socket could be had: the receiver is then not to be used.
    bool Usable() const { return wake_ != INVALID_SOCKET; }
    // [any thread] Waits up to timeoutMs (0: only looks, below 0: without limit) for a datagram
    // on the lent data socket and handles it on this thread.
    Turn ReceiveOne(int timeoutMs);
    // [any thread] Ends the waits under way and every later one at once (the queue closed).
    void WakeForGood();

private:
    ClientCore& engine_;
    bool socketsStarted_ = false;
    SOCKET wake_ = INVALID_SOCKET;
    sockaddr_in wakeAt_{};
    std::atomic<bool> woken_{false};
};

}  // namespace ostra::client
