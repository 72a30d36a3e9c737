/*
 * Gives a test a UDP socket whose datagrams are received in the background. The constructor binds
 * the socket and starts a thread on ReceiveLoop, which hands each datagram to the responder, then
 * queues it and wakes the waiters; Next takes datagrams off the queue and WaitForCount watches the
 * running total. One mutex guards the queue, the total and the stop flag. The destructor raises
 * that flag, shuts the socket down and joins the thread. FreeUdpPort stands apart and finds a port
 * by trial binds.
 */
#include "net/UdpPeer.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

namespace nettest {

uint16_t Received::Command() const {
    if (bytes.size() < 4)
        return 0xFFFF;
    // The low byte comes first: 05 01 reads as 0x0105.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint16_t Received::FromPort() const {
    return ntohs(from.sin_port);
}

std::string Received::FromAddress() const {
    // sin_addr is in network order, so its bytes in memory are the dotted parts from left to right
    // on every host.
    const unsigned char* o = reinterpret_cast<const unsigned char*>(&from.sin_addr);
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
           std::to_string(o[3]);
}

sockaddr_in Endpoint(const std::string& address, uint16_t port) {
    sockaddr_in endpoint = {};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = inet_addr(address.c_str());
    return endpoint;
}

namespace {

// The socket is closed again at once, so true means free at that moment, not reserved.
bool Bindable(const std::string& address, uint16_t port) {
    const SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in at = Endpoint(address, port);
    const bool ok = ostra::net::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    closesocket(s);
    return ok;
}

}  // namespace

uint16_t FreeUdpPort(const std::string& address) {
    SocketLibraryUse library;
    // A port the system handed out for port 0 goes back to its ephemeral pool once released,
    // and any socket bound meanwhile (a client's own command socket, a parallel test) may get
    // it before the caller binds it. Ports below every system's ephemeral range (Linux from
    // 32768, Windows from 49152) are only ever taken on purpose, so they are picked from there.
    constexpr uint16_t kFirst = 20000;
    constexpr uint16_t kCount = 12000;
    static std::mt19937 pick(static_cast<unsigned>(
        std::random_device{}() ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())));
    static std::mutex pickLock;
    for (int attempt = 0; attempt < 200; ++attempt) {
        uint16_t port;
        {
            // The generator is shared and not thread-safe; the lock covers the pick alone, so
            // callers can try their binds in parallel.
            std::lock_guard<std::mutex> hold(pickLock);
            port = static_cast<uint16_t>(kFirst + pick() % kCount);
        }
        if (Bindable(address, port))
            return port;
    }
    // 200 failed picks give 0, which is also the result for an address that cannot be bound here.
    return 0;
}

UdpPeer::UdpPeer(const std::string& address, uint16_t port, Responder responder)
    : address_(address), responder_(std::move(responder)) {
    const SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return;
    int on = 1;
    ostra::net::setsockopt(s, ostra::net::SocketOption::Broadcast,
                           reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in at = Endpoint(address, port);
    int length = sizeof at;
    // getsockname overwrites `at` with what was really bound, which is how port 0 turns into an
    // actual number. On failure socket_ stays invalid and no thread starts.
    if (ostra::net::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        closesocket(s);
        return;
    }
    port_ = ntohs(at.sin_port);
    // Set before the thread starts, because the loop and SendTo read it without the lock.
    socket_ = s;
    thread_ = std::thread([this] { ReceiveLoop(); });
}

UdpPeer::~UdpPeer() {
    if (socket_ == INVALID_SOCKET)
        return;
    {
        // The flag goes up before the shutdown, so that the loop sees it once recvfrom returns.
        // The socket is closed only after the join, because the thread uses it until then.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ostra::net::shutdown(socket_, SD_BOTH);
    thread_.join();
    closesocket(socket_);
}

bool UdpPeer::SetMulticastInterface() {
    in_addr self;
    self.s_addr = inet_addr(address_.c_str());
    return ostra::net::setsockopt(socket_, ostra::net::SocketOption::MulticastInterface,
                                  reinterpret_cast<const char*>(&self), sizeof self) == 0;
}

bool UdpPeer::SendTo(const sockaddr_in& to, const Bytes& bytes) {
    const int sent = ostra::net::sendto(socket_, reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<int>(bytes.size()), 0,
                                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<int>(bytes.size());
}

bool UdpPeer::SendTo(const std::string& address, uint16_t port, const Bytes& bytes) {
    return SendTo(Endpoint(address, port), bytes);
}

void UdpPeer::ReceiveLoop() {
    // Larger than any UDP datagram over IPv4 can be, so none is cut.
    std::vector<char> buffer(70000);
    for (;;) {
        Received datagram;
        int fromLength = sizeof datagram.from;
        const int n =
            ostra::net::recvfrom(socket_, buffer.data(), static_cast<int>(buffer.size()), 0,
                                 reinterpret_cast<sockaddr*>(&datagram.from), &fromLength);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
        }
        if (n < 0)
            continue;
        datagram.bytes.assign(buffer.begin(), buffer.begin() + n);
        // Called without the lock, so it may use the peer's locking methods too. By the time a
        // test can take the datagram, the responder has finished with it.
        if (responder_)
            responder_(datagram, *this);
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(datagram));
        ++total_;
        arrived_.notify_all();
    }
}

bool UdpPeer::Next(Received& out, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !queue_.empty(); })) {
        return false;
    }
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

bool UdpPeer::WaitForCount(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // total_ only grows, as Next and Clear leave it alone: with three received and two taken, a
    // count of 3 returns at once.
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this, count] { return total_ >= count; });
}

size_t UdpPeer::CountReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

void UdpPeer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

}  // namespace nettest
