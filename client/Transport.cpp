#include "client/Transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "client/ClientTrace.h"
#include "client/EngineTrace.h"
#include "helpers/PalluxHelper.h"

namespace ostra::client {

namespace {

constexpr int kReceiveBufferBytes = 1048576;

}  // namespace

Transport::Transport(const Receiver& receiver) : receiver_(receiver) {
    std::memset(&commandPacket_, 0, sizeof commandPacket_);
    std::memset(&dataPacket_, 0, sizeof dataPacket_);
}

Transport::~Transport() {
    Stop();
}

int Transport::StartCommand(SOCKET socket) {
    int size = kReceiveBufferBytes;
    ostra::net::setsockopt(socket, ostra::net::SocketOption::ReceiveBuffer,
                           reinterpret_cast<const char*>(&size), sizeof size);
    int granted = 0;
    int length = sizeof granted;
    ostra::net::getsockopt(socket, ostra::net::SocketOption::ReceiveBuffer,
                           reinterpret_cast<char*>(&granted), &length);
    if (granted != kReceiveBufferBytes) {
        TraceEngine(3, "[Client] Receive Buffer Size: %d", granted);
    }
    commandSocket_ = socket;
    try {
        commandThread_ = ostra::Thread([this] { CommandLoop(); });
    } catch (const std::system_error&) {
        commandSocket_ = INVALID_SOCKET;
        closesocket(socket);
        TraceClient(3, "[Client] Error initializing broadcast socket.");
        return 3;
    }
    return 0;
}

void Transport::StartData(in_addr local, unsigned short port, in_addr group) {
    try {
        dataThread_ = ostra::Thread([this, local, port, group] { DataLoop(local, port, group); });
    } catch (const std::system_error&) {
        // Like a data socket that cannot be made: the engine runs, but no stream arrives.
        TraceClient(3, "[Client] Unable to initialize multicast socket reader.");
    }
}

int Transport::Send(const sDatagram& datagram, const sockaddr_in& to) const {
    return ostra::net::sendto(commandSocket_, reinterpret_cast<const char*>(&datagram),
                              kDatagramHeaderBytes + datagram.nDataBytes, 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void Transport::CommandLoop() {
    // The socket was set before this thread started and stays until the thread is joined.
    const SOCKET socket = commandSocket_;
    receiver_.commandListenerStart(receiver_.owner);
    ReceiveUntilStopped(socket, commandPacket_, receiver_.command, false);
}

void Transport::ReceiveUntilStopped(SOCKET socket, sDatagram& packet, Hand hand, bool lends) {
    while (!stopping_) {
        if (lends && lendWanted_.load(std::memory_order_relaxed))
            RestWhileLent();
        else
            ReceiveOnce(socket, packet, hand);
    }
}

int Transport::ReceiveOnce(SOCKET socket, sDatagram& packet, Hand hand) {
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int received =
        ostra::net::recvfrom(socket, reinterpret_cast<char*>(&packet), sizeof packet, 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (stopping_)
        return received;
    if (received == SOCKET_ERROR) {
        PalluxHelper::ProcessSocketError();
        return received;
    }
    hand(receiver_.owner, packet, received, from);
    return received;
}

int Transport::LendQuietMs(int64_t load, int64_t spanUs, int bufferBytes) {
    // The time the stream takes to fill a share of the buffer, at the load it brought; a
    // silent one tells nothing of what comes when it resumes (a restarted server's stream).
    if (bufferBytes <= 0 || spanUs <= 0 || load <= 0)
        return kLendQuietMs;
    const int64_t share = bufferBytes / kLendBufferShare;
    const int64_t fills = share * (spanUs / 1000) / load;
    return static_cast<int>(
        std::max<int64_t>(kLendQuietMs, std::min<int64_t>(kLendQuietLongestMs, fills)));
}

void Transport::RestWhileLent() {
    // A loan's end does not wake the listener (that would be a hand-off per frame again): it
    // looks again each quiet period while loans go on, that period fitted at each look to
    // what the borrowers received since the one before. It starts at the shortest.
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds quiet(kLendQuietMs);
    std::unique_lock<std::mutex> hold(lendLock_);
    listenerResting_ = true;
    lentLoad_ = 0;
    lentDatagrams_ = 0;
    lentFoundWaiting_ = 0;
    Clock::time_point looked = Clock::now();
    if (restStarted_ != nullptr) {
        const RestStarted tell = restStarted_;
        void* user = restStartedUser_;
        hold.unlock();
        tell(user);
        hold.lock();
    }
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (stopping_ || (!lent_ && now - loanEnded_ >= quiet))
            break;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - looked).count();
        if (elapsed >= kLendQuietMs) {
            const bool behind = lentFoundWaiting_ * kLendBehindShare > lentDatagrams_;
            const int64_t span =
                std::chrono::duration_cast<std::chrono::microseconds>(loanEnded_ - lentFirst_)
                    .count();
            quiet = std::chrono::milliseconds(behind || lentDatagrams_ < 2
                                                  ? kLendQuietMs
                                                  : LendQuietMs(lentLoad_, span, dataBufferBytes_));
            lentLoad_ = 0;
            lentDatagrams_ = 0;
            lentFoundWaiting_ = 0;
            looked = now;
        }
        if (lent_)
            lendChanged_.wait_for(hold, quiet);
        else
            lendChanged_.wait_until(hold, loanEnded_ + quiet);
    }
    listenerResting_ = false;
    lendWanted_.store(false, std::memory_order_relaxed);
}

SOCKET Transport::LendDataSocket() {
    std::lock_guard<std::mutex> hold(lendLock_);
    if (stopping_ || lent_)
        return INVALID_SOCKET;
    if (!listenerResting_) {
        // Counts as a loan just ended, so that the listener rests long enough to lend it.
        loanEnded_ = std::chrono::steady_clock::now();
        lendWanted_.store(true, std::memory_order_relaxed);
        return INVALID_SOCKET;
    }
    lent_ = true;
    return dataSocket_.load();
}

void Transport::SetRestStarted(RestStarted function, void* user) {
    std::lock_guard<std::mutex> hold(lendLock_);
    restStarted_ = function;
    restStartedUser_ = user;
}

int Transport::HandleLentDatagram() {
    const int received = ReceiveOnce(dataSocket_.load(), dataPacket_, receiver_.data);
    lentBytes_ = received;
    return received;
}

void Transport::EndDataSocketLoan(bool giveBack, bool foundWaiting) {
    std::lock_guard<std::mutex> hold(lendLock_);
    lent_ = false;
    const auto now = std::chrono::steady_clock::now();
    loanEnded_ = giveBack ? std::chrono::steady_clock::time_point{} : now;
    if (lentBytes_ > 0) {
        // The first datagram of a run opens the span; the load is what came after it.
        if (lentDatagrams_++ == 0)
            lentFirst_ = now;
        else
            lentLoad_ += BufferLoad(lentBytes_);
        if (foundWaiting)
            ++lentFoundWaiting_;
    }
    lentBytes_ = 0;
    if (stopping_ || giveBack)
        lendChanged_.notify_all();  // Stop waits for the loan to end
}

void Transport::DataLoop(in_addr local, unsigned short port, in_addr group) {
    SOCKET socket;
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        socket = dataSocket_.exchange(INVALID_SOCKET);
    }
    if (socket != INVALID_SOCKET)
        closesocket(socket);
    socket = PalluxHelper::CreateMultiCast(local, port, group);
    if (socket == INVALID_SOCKET) {
        // Nothing to listen on: this listener ends, and the engine runs without a stream.
        TraceClient(3, "[Client] Unable to initialize multicast socket reader.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        if (stopping_) {
            closesocket(socket);
            return;
        }
        dataSocket_ = socket;
    }
    int granted = 0;
    int length = sizeof granted;
    if (ostra::net::getsockopt(socket, ostra::net::SocketOption::ReceiveBuffer,
                               reinterpret_cast<char*>(&granted), &length) != 0)
        granted = 0;  // not known: the quiet period stays the shortest
    {
        std::lock_guard<std::mutex> hold(lendLock_);
        dataBufferBytes_ = granted;
    }
    std::memset(&dataPacket_, 0, sizeof dataPacket_);
    ReceiveUntilStopped(socket, dataPacket_, receiver_.data, true);
}

void Transport::Stop() {
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        stopping_ = true;
    }
    {
        std::lock_guard<std::mutex> lock(lendLock_);  // a resting data listener ends
    }
    lendChanged_.notify_all();
    // Shutting a socket down wakes the listener blocked on it. The sockets are closed only
    // once their listeners have ended, so that no listener can receive on a socket number that
    // the system has meanwhile handed out again.
    const SOCKET sockets[2] = {commandSocket_, dataSocket_};
    for (SOCKET socket : sockets) {
        if (socket != INVALID_SOCKET && ostra::net::shutdown(socket, SD_BOTH) != 0) {
            PalluxHelper::ProcessSocketError();
        }
    }
    if (dataThread_.joinable()) {
        try {
            dataThread_.join();
        } catch (const std::system_error&) {
            TraceClient(2, "[Client] Error terminating data listen thread.");
            dataThread_.detach();
        }
    }
    if (commandThread_.joinable())
        commandThread_.join();
    {
        // A reader that borrowed the data socket gives it back before it is closed.
        std::unique_lock<std::mutex> lock(lendLock_);
        lendChanged_.wait(lock, [this] { return !lent_; });
    }
    for (std::atomic<SOCKET>* socket : {&commandSocket_, &dataSocket_}) {
        const SOCKET s = socket->exchange(INVALID_SOCKET);
        if (s != INVALID_SOCKET && closesocket(s) != 0)
            PalluxHelper::ProcessSocketError();
    }
    stopping_ = false;
}

}  // namespace ostra::client
