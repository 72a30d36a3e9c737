// Transport: the engine's sockets and listener threads. The command socket (requests out,
// replies in, and in unicast mode the stream too) and, in multicast mode, the data socket that
// joins the group; each has a listener thread that receives into a buffer of its own and hands
// each datagram on to the Receiver, on that thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // ---- The data socket lent to a reader's thread ----
    //
    // A thread that would otherwise wait for the data listener to hand it each frame (a frame
    // queue's reader) may borrow the data socket and receive the stream itself, saving that
    // hand-off. While the socket is lent the data listener rests; it takes the socket back
    // a quiet period after the last loan ended (or was asked for), so datagrams wait in the
    // system's buffer no longer than that while no reader calls. One loan at a time.
    //
    // The quiet period starts at kLendQuietMs and follows the stream the borrowers receive:
    // long enough that the resting listener seldom wakes (each wake costs the reader's core as
    // much as a frame's decoding), short enough that what the stream brings meanwhile fills at
    // most 1/kLendBufferShare of the socket's receive buffer; never above kLendQuietLongestMs.
    // Borrowers that found more than 1/kLendBehindShare of their datagrams already waiting
    // are behind: the buffer holds a backlog, and the period stays the shortest.
    static constexpr int kLendQuietMs = 20;
    static constexpr int kLendQuietLongestMs = 200;
    static constexpr int kLendBufferShare = 2;
    static constexpr int kLendBehindShare = 8;
    // What a datagram of `bytes` is taken to hold of the receive buffer: the system counts
    // its own bookkeeping too, as much again as a small datagram's bytes.
    static constexpr int64_t BufferLoad(int bytes) {
        return 2 * static_cast<int64_t>(bytes) + 1024;
    }
    // The quiet period for a stream whose datagrams after the first of a run brought `load`
    // (summed BufferLoad) in `spanUs` to a socket whose receive buffer holds `bufferBytes`.
    // The span is that of the loans, not of the listener's rest: a reader that went away
    // midway makes the stream look no lighter than it is.
    static int LendQuietMs(int64_t load, int64_t spanUs, int bufferBytes);
    // [any thread] The data socket, now lent to the caller until EndDataSocketLoan; or
    // INVALID_SOCKET while the listener receives (it is asked to rest after its current
    // datagram), another loan runs, or there is no data listener or it is stopping. The
    // borrower may only wait on it for readability, then call HandleLentDatagram.
    SOCKET LendDataSocket();
    // [the borrower] Receives the datagram waiting on the lent socket and hands it on as the
    // data listener does, on this thread: the bytes received, or SOCKET_ERROR.
    int HandleLentDatagram();
    // [the borrower] Ends the loan; with giveBack the listener takes the socket back at once
    // instead of after the quiet period. foundWaiting: the datagram was there before the
    // borrower's wait began (it is behind the stream, so what it received tells less than
    // what came: the quiet period stays the shortest while that is common).
    void EndDataSocketLoan(bool giveBack, bool foundWaiting = false);
    // [any thread] Called on the data listener each time it starts to rest, outside its locks:
    // a reader that was refused a loan while the listener still received waits for a frame
    // that the resting listener will not hand it, and must be told to ask again. The function
    // and what `user` points to must outlive the listener.
    using RestStarted = void (*)(void* user);
    void SetRestStarted(RestStarted function, void* user);

private:
    void CommandLoop();
    void DataLoop(in_addr local, unsigned short port, in_addr group);
    // Receives into `packet` and hands each datagram on, until Stop; with `lends`, resting
    // while the socket is lent (the data listener).
    void ReceiveUntilStopped(SOCKET socket, sDatagram& packet, Hand hand, bool lends);
    // Receives one datagram into `packet` and hands it on: recvfrom's result.
    int ReceiveOnce(SOCKET socket, sDatagram& packet, Hand hand);
    // [data listener] Out of its receive while a reader borrows the socket.
    void RestWhileLent();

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
    sDatagram dataPacket_;     // the data listener's receive buffer, and the borrower's
    // The data socket's loans, under lendLock_: whether the data listener rests out of its
    // receive, whether the socket is lent, and when the last loan ended or was asked for.
    // lendWanted_ asks the listener to rest after its current datagram.
    std::mutex lendLock_;
    std::condition_variable lendChanged_;
    bool listenerResting_ = false;
    bool lent_ = false;
    std::chrono::steady_clock::time_point loanEnded_{};
    std::atomic<bool> lendWanted_{false};
    // What the borrowers received since the resting listener last looked (BufferLoad summed,
    // datagrams, those found waiting), and the last datagram's bytes (the borrower's alone,
    // added at the loan's end).
    int64_t lentLoad_ = 0;
    int lentDatagrams_ = 0;
    int lentFoundWaiting_ = 0;
    std::chrono::steady_clock::time_point lentFirst_{};  // the first of those loans' end
    int lentBytes_ = 0;
    int dataBufferBytes_ = 0;  // the data socket's receive buffer, as the system reports it
    RestStarted restStarted_ = nullptr;  // with restStartedUser_, under lendLock_
    void* restStartedUser_ = nullptr;
};

}  // namespace ostra::client
