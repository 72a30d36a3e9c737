// A frame queue's reader that receives the multicast stream itself while it waits for a frame,
// instead of being woken by the data listener for each one: the engine lends it the data
// socket (ClientCore::LendDataSocket) and the frames it handles reach the queue as the
// listener's do. A wake-up socket of its own, on the loopback address, ends every wait at once
// when the queue closes.
#pragma once

#include <atomic>
#include <cstdint>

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

    // While the reader receives, datagrams wait in the system's receive buffer whenever it is
    // busy elsewhere (up to the listener's quiet period, longer on a loaded computer): a
    // stream whose datagrams are large for that buffer, fewer than kBufferedDatagrams of them
    // fitting, is left to the listener, which takes each into the queue at once. Looked at
    // again after kLookAgainMs.
    static constexpr int kBufferedDatagrams = 64;
    static constexpr int kLookAgainMs = 1000;

private:
    ClientCore& engine_;
    // The largest datagram kept to the reader, for the socket it was measured on (only the
    // borrower of the moment touches them), and until when the listener keeps the stream
    // (steady_clock ticks).
    SOCKET measuredFor_ = INVALID_SOCKET;
    int largest_ = 0;
    std::atomic<int64_t> listenerUntil_{0};
    bool socketsStarted_ = false;
    SOCKET wake_ = INVALID_SOCKET;
    sockaddr_in wakeAt_{};
    std::atomic<bool> woken_{false};
};

}  // namespace ostra::client
