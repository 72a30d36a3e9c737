#include "client/Transport.h"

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
    ReceiveUntilStopped(socket, commandPacket_, receiver_.command);
}

void Transport::ReceiveUntilStopped(SOCKET socket, sDatagram& packet, Hand hand) {
    while (!stopping_) {
        sockaddr_in from = {};
        int fromLength = sizeof from;
        const int received =
            ostra::net::recvfrom(socket, reinterpret_cast<char*>(&packet), sizeof packet, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (stopping_)
            break;
        if (received == SOCKET_ERROR) {
            PalluxHelper::ProcessSocketError();
            continue;
        }
        hand(receiver_.owner, packet, received, from);
    }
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
    std::memset(&dataPacket_, 0, sizeof dataPacket_);
    ReceiveUntilStopped(socket, dataPacket_, receiver_.data);
}

void Transport::Stop() {
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        stopping_ = true;
    }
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
    for (std::atomic<SOCKET>* socket : {&commandSocket_, &dataSocket_}) {
        const SOCKET s = socket->exchange(INVALID_SOCKET);
        if (s != INVALID_SOCKET && closesocket(s) != 0)
            PalluxHelper::ProcessSocketError();
    }
    stopping_ = false;
}

}  // namespace ostra::client
