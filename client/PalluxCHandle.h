// What stands behind a PalluxClientHandle of the C interface: the C++ client, the C caller's
// callbacks, and what the C calls add to the C++ ones (the local address in use, the guard
// against stopping a client from inside its own callbacks).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "client/FrameQueue.h"
#include "client/PalluxC.h"
#include "client/PalluxCReceive.h"
#include "client/PalluxClient.h"

namespace ostra::client {

// A function of the C caller and its user pointer, under the handle's callbackLock.
template <typename Function>
struct CallerCallback {
    Function function = nullptr;
    void* user = nullptr;
};

}  // namespace ostra::client

struct PalluxClientHandle {
    explicit PalluxClientHandle(int connectionType) : client(connectionType) {}
    // Readers still receiving the stream (receiver) are sent away before anything goes.
    ~PalluxClientHandle();
    PalluxClientHandle(const PalluxClientHandle&) = delete;
    PalluxClientHandle& operator=(const PalluxClientHandle&) = delete;

    // The caller's callbacks, read by DeliverFrame and DeliverDatagram for each call.
    std::mutex callbackLock;
    ostra::client::CallerCallback<PalluxDataCallback> data;
    ostra::client::CallerCallback<PalluxRawCallback> raw;
    // Set once the handle is being destroyed: no callback is made after it.
    std::atomic<bool> closing{false};

    // The dotted local address while the client is initialised; empty otherwise. Touched by
    // the calls that start and stop the client, which come from one thread at a time.
    char localAddress[16] = "";

    // Calls of the C interface on this handle now running: a handle destroyed from inside
    // its callback goes only once the calls begun before have returned (Initialize, still
    // waiting for the server, may see the first frames and datagrams).
    std::atomic<int> callsRunning{0};

    // The frame queue once started (never replaced: it goes with the handle), filled by
    // DeliverFrame.
    std::unique_ptr<ostra::client::FrameQueue> queue;
    std::atomic<ostra::client::FrameQueue*> queueInUse{nullptr};

    // Set once by PalluxClient_ReceiveInReader (never replaced: it goes with the handle): the
    // queue's readers receive the stream themselves. receiving counts the readers inside it.
    std::unique_ptr<ostra::client::QueueReceiver> receiver;
    std::atomic<ostra::client::QueueReceiver*> receiverInUse{nullptr};
    std::atomic<int> receiving{0};

    ClientCore& Engine() { return *client.engine; }
    bool Unicast() const { return client.mode != 0; }

    // Declared last so that it goes first: its listeners, which read the members above, have
    // stopped before those go.
    PalluxClient client;
};

namespace ostra::client {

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
// frame on to the caller's data callback unless the handle is closing.
void DeliverFrame(sFrameOfMocapData* frame, void* handle);
// Installed as the engine's raw callback while the caller has one, with the handle as its
// user pointer: passes the datagram on to it unless the handle is closing.
void DeliverDatagram(const char* datagram, int bytes, void* handle);

// True on a thread that is inside one of this handle's callbacks.
bool InsideOwnCallback(const PalluxClientHandle* handle);
// On a thread inside one of this handle's callbacks: marks the handle to be destroyed once
// that callback has returned, and gives true. Elsewhere it gives false.
bool DestroyAfterOwnCallback(const PalluxClientHandle* handle);

// Destroys the handle on a thread of the module's own, once no call runs on it; the
// destruction waits for the handle's listener threads. Such threads still running when the
// module goes are joined then.
void DestroyLater(PalluxClientHandle* handle);

}  // namespace ostra::client
