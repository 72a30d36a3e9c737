#include "client/PalluxCReceive.h"

#include <algorithm>
#include <chrono>

#include "client/ClientCore.h"

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <poll.h>

#include <cerrno>
#endif

namespace ostra::client {

namespace {

// A wait shorter than this ended on a datagram that was already waiting (a reader that keeps
// up waits most of a frame's interval; a thousand frames a second leave it hundreds of us).
constexpr int64_t kFoundWaitingTicks =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::microseconds(20))
        .count();

enum class Ready { Data, Wake, Neither };

#if defined(_WIN32)
// Whether select sees a socket shut down by another thread is not documented: a wait without
// limit looks again this often, so that stopping the client never waits on it for long.
constexpr int kLongestWaitMs = 250;

Ready WaitReadable(SOCKET data, SOCKET wake, int timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(data, &readable);
    FD_SET(wake, &readable);
    const int ms = timeoutMs < 0 ? kLongestWaitMs : std::min(timeoutMs, kLongestWaitMs);
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &limit) <= 0)
        return Ready::Neither;
    if (FD_ISSET(wake, &readable))
        return Ready::Wake;
    return FD_ISSET(data, &readable) ? Ready::Data : Ready::Neither;
}
#else
Ready WaitReadable(SOCKET data, SOCKET wake, int timeoutMs) {
    // Shutting the data socket down (the client stopping) makes it readable.
    pollfd fds[2] = {{static_cast<int>(data), POLLIN, 0}, {static_cast<int>(wake), POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs) <= 0)
        return Ready::Neither;  // time-out, or a signal: the caller looks again
    if (fds[1].revents != 0)
        return Ready::Wake;
    return fds[0].revents != 0 ? Ready::Data : Ready::Neither;
}
#endif

}  // namespace

QueueReceiver::QueueReceiver(ClientCore& engine) : engine_(engine) {
    WSADATA data;
    socketsStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!socketsStarted_)
        return;
    const SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof at;
    if (ostra::net::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        closesocket(s);
        return;
    }
    wakeAt_ = at;
    wake_ = s;
}

QueueReceiver::~QueueReceiver() {
    if (wake_ != INVALID_SOCKET)
        closesocket(wake_);
    if (socketsStarted_)
        WSACleanup();
}

QueueReceiver::Turn QueueReceiver::ReceiveOne(int timeoutMs) {
    if (woken_.load(std::memory_order_acquire))
        return Turn::Quiet;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (now < listenerUntil_.load(std::memory_order_relaxed))
        return Turn::NotLent;
    const SOCKET data = engine_.LendDataSocket();
    if (data == INVALID_SOCKET)
        return Turn::NotLent;
    if (data != measuredFor_) {
        int granted = 0;
        int length = sizeof granted;
        if (ostra::net::getsockopt(data, ostra::net::SocketOption::ReceiveBuffer,
                                   reinterpret_cast<char*>(&granted), &length) != 0)
            granted = 0;  // not known: no datagram is small enough
        measuredFor_ = data;
        largest_ = granted / kBufferedDatagrams;
    }
    const Ready ready = WaitReadable(data, wake_, timeoutMs);
    // A wait that ended at once found the datagram already there: this reader is behind.
    const bool foundWaiting =
        ready == Ready::Data &&
        std::chrono::steady_clock::now().time_since_epoch().count() - now < kFoundWaitingTicks;
    bool large = false;
    if (ready == Ready::Data)
        large = engine_.HandleLentDatagram() > largest_;
    if (large) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kLookAgainMs);
        listenerUntil_.store(until.time_since_epoch().count(), std::memory_order_relaxed);
    }
    engine_.EndDataSocketLoan(large, foundWaiting);
    if (ready == Ready::Wake && !woken_.load(std::memory_order_acquire)) {
        // Not ours (the socket takes datagrams from any local sender): read it away.
        char dropped[16];
        ostra::net::recvfrom(wake_, dropped, sizeof dropped, 0, nullptr, nullptr);
    }
    return ready == Ready::Data ? Turn::Handled : Turn::Quiet;
}

void QueueReceiver::WakeForGood() {
    if (woken_.exchange(true, std::memory_order_acq_rel) || wake_ == INVALID_SOCKET)
        return;
    // Never read: the socket stays readable, so every later wait ends at once too.
    const char byte = 0;
    ostra::net::sendto(wake_, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&wakeAt_),
                       sizeof wakeAt_);
}

}  // namespace ostra::client
