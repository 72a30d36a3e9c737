/*
 * Brings the engine up on a single UDP socket: the listener must be running before the ping goes
 * out, and the engine counts as initialized, with keep-alive started, only after that send
 * succeeds.
 */
#include "client/UnicastClientCore.h"

#include <chrono>

#include "client/ClientTrace.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

int UnicastClientCore::Initialize(char* myAddress, char* serverAddress, int commandPort,
                                  int dataPort) {
    int result = 0;
    if (!PrepareInitialize(myAddress, serverAddress, commandPort, dataPort, false, &result)) {
        return result;
    }
    TraceClient(1, "[Client] Initializing command listener.");
    // Still open after an attempt whose ping failed; binding the port again is skipped.
    if (!transport_.CommandOpen()) {
        const SOCKET socket = PalluxHelper::CreateUDPSocket(localAddress.s_addr, localCommandPort);
        if (socket == INVALID_SOCKET) {
            TraceClient(3, "[Client] Error initializing broadcast socket.");
            ReleaseSocketLibrary();
            return 3;
        }
        result = transport_.StartCommand(socket);
        // StartCommand has closed the socket itself on failure, so only the library start-up is
        // undone.
        if (result != 0) {
            ReleaseSocketLibrary();
            return result;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (SendPing() == SOCKET_ERROR) {
        // The socket, its listener and the library start-up stay for the next attempt.
        PalluxHelper::ProcessSocketError();
        return 3;
    }
    // Success rests on the ping being sent; no reply is checked after this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    initialized = 1;
    StartKeepAlive();
    return 0;
}
