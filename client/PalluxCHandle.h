// What stands behind a PalluxClientHandle of the C interface: the C++ client, the C caller's
// data callback, and what the C calls add to the C++ ones (the local address in use, the
// guard against stopping a client from inside its own callback).
#pragma once

#include <atomic>
#include <mutex>

#include "client/PalluxC.h"
#include "client/PalluxClient.h"

struct PalluxClientHandle {
    explicit PalluxClientHandle(int connectionType) : client(connectionType) {}

    PalluxClient client;

    // The caller's data callback and user pointer, read by DeliverFrame for each frame.
    std::mutex callbackLock;
    PalluxDataCallback callback = nullptr;
    void* user = nullptr;
    // Set once the handle is being destroyed: no callback is made after it.
    std::atomic<bool> closing{false};
    // Destroy was called from inside this client's own callback, on the callback's thread
    // (which alone reads it): DeliverFrame hands the handle on once the callback has returned.
    bool destroyAfterCallback = false;

    // The dotted local address while the client is initialised; empty otherwise. Touched by
    // the calls that start and stop the client, which come from one thread at a time.
    char localAddress[16] = "";

    // Calls of the C interface on this handle now running: a handle destroyed from inside
    // its callback goes only once the calls begun before have returned (Initialize, still
    // waiting for the server, may see the first frames).
    std::atomic<int> callsRunning{0};
};

// Counts a C call on the handle for as long as it runs.
class HandleCall {
public:
    explicit HandleCall(PalluxClientHandle* handle) : handle_(handle) { ++handle_->callsRunning; }
    ~HandleCall() { --handle_->callsRunning; }
    HandleCall(const HandleCall&) = delete;
    HandleCall& operator=(const HandleCall&) = delete;

private:
    PalluxClientHandle* handle_;
};

// Installed as the engine's data callback with the handle as its user pointer: passes the
// frame on to the caller's callback unless the handle is closing.
void DeliverFrame(sFrameOfMocapData* frame, void* handle);

// True on a thread that is inside the data callback of this handle.
bool InsideOwnCallback(const PalluxClientHandle* handle);

// Destroys the handle on a thread of the module's own, once no call runs on it; the
// destruction waits for the handle's listener threads. Such threads still running when the
// module goes are joined then.
void DestroyLater(PalluxClientHandle* handle);
