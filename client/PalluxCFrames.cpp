// The C functions of the frame queue (FrameQueue.h) on a handle.
#include <chrono>
#include <mutex>
#include <new>

#include "client/ClientCore.h"
#include "client/PalluxC.h"
#include "client/PalluxCHandle.h"

using namespace ostra::client;

namespace {

using ostra::client::FrameQueue;

constexpr int kFailure = 3;
constexpr int kTooSmall = 2;
constexpr int kNone = 5;
constexpr int kClosed = 6;

FrameQueue* QueueOf(PalluxClientHandle* client) {
    return client != nullptr ? client->queueInUse.load(std::memory_order_acquire) : nullptr;
}

int Result(FrameQueue::Taken taken) {
    switch (taken) {
        case FrameQueue::Taken::Frame:
            return 0;
        case FrameQueue::Taken::TooSmall:
            return kTooSmall;
        case FrameQueue::Taken::None:
            return kNone;
        case FrameQueue::Taken::Closed:
            break;
    }
    return kClosed;
}

// Counts a reader inside the handle's receiver, which the handle's destruction waits out.
class Receiving {
public:
    explicit Receiving(PalluxClientHandle& handle) : handle_(handle) { ++handle_.receiving; }
    ~Receiving() { --handle_.receiving; }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;

private:
    PalluxClientHandle& handle_;
};

// What is left of timeoutMs since start: below 0 without limit, otherwise at least 0.
int Remaining(std::chrono::steady_clock::time_point start, int timeoutMs) {
    if (timeoutMs < 0)
        return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    return spent >= timeoutMs ? 0 : timeoutMs - static_cast<int>(spent);
}

// TakeOldest for a reader that receives the stream itself while the queue is empty; where the
// listener has the socket, it waits for the listener to queue the frame, as without. Several
// readers waiting at once leave the socket to the listener, which wakes them in turn: one
// receiving for itself would take every frame it receives and starve the others.
FrameQueue::Taken TakeReceiving(PalluxClientHandle& handle, FrameQueue& queue,
                                QueueReceiver& receiver, int timeoutMs, void* buffer,
                                int bufferSize, int& bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        FrameQueue::Taken taken = queue.TakeOldest(0, buffer, bufferSize, bytes);
        if (taken != FrameQueue::Taken::None)
            return taken;
        const int left = Remaining(start, timeoutMs);
        // Read before the socket is asked for: a nudge given from then on ends the wait below.
        const unsigned nudges = queue.Nudges();
        const bool shared = handle.receiving.load(std::memory_order_acquire) > 1;
        switch (shared ? QueueReceiver::Turn::NotLent : receiver.ReceiveOne(left)) {
            case QueueReceiver::Turn::Handled:
                break;
            case QueueReceiver::Turn::NotLent:
                // The listener hands the frame over; a wait it ends by a nudge (it has begun to
                // rest and will lend the socket now) looks again while time is left.
                taken = queue.TakeOldestUnlessNudged(nudges, left, buffer, bufferSize, bytes);
                if (taken != FrameQueue::Taken::None || Remaining(start, timeoutMs) == 0)
                    return taken;
                break;
            case QueueReceiver::Turn::Quiet:
                if (left == 0)
                    return queue.TakeOldest(0, buffer, bufferSize, bytes);
                break;  // a wait cut short: the queue is looked at again
        }
    }
}

// At most this many datagrams waiting on the socket are taken in before the newest frame is
// handed out, so that a stream faster than the reader still lets it return.
constexpr int kMostTakenIn = 4096;

}  // namespace

extern "C" {

int PalluxClient_StartFrameQueue(PalluxClientHandle* client, int capacity) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    std::lock_guard<std::mutex> hold(client->callbackLock);
    if (client->queue)
        return 1;
    try {
        client->queue.reset(new FrameQueue(capacity));
    } catch (const std::bad_alloc&) {
        return kFailure;
    }
    client->queueInUse.store(client->queue.get(), std::memory_order_release);
    return 0;
}

int PalluxClient_NextPackedFrame(PalluxClientHandle* client, int timeoutMs, void* buffer,
                                 int bufferSize, int* bytes) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr || bytes == nullptr)
        return kFailure;
    if (QueueReceiver* receiver = client->receiverInUse.load(std::memory_order_acquire)) {
        Receiving inside(*client);
        return Result(
            TakeReceiving(*client, *queue, *receiver, timeoutMs, buffer, bufferSize, *bytes));
    }
    return Result(queue->TakeOldest(timeoutMs, buffer, bufferSize, *bytes));
}

int PalluxClient_LatestPackedFrame(PalluxClientHandle* client, void* buffer, int bufferSize,
                                   int* bytes) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr || bytes == nullptr)
        return kFailure;
    if (QueueReceiver* receiver = client->receiverInUse.load(std::memory_order_acquire)) {
        Receiving inside(*client);
        // What waits in the system's buffer is queued first: the newest frame may be there.
        for (int n = 0; n < kMostTakenIn; ++n) {
            if (receiver->ReceiveOne(0) != QueueReceiver::Turn::Handled)
                break;
        }
    }
    return Result(queue->TakeLatest(buffer, bufferSize, *bytes));
}

int PalluxClient_ReceiveInReader(PalluxClientHandle* client) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    std::lock_guard<std::mutex> hold(client->callbackLock);
    if (client->receiver)
        return 1;
    if (!client->queue || client->Unicast())
        return kFailure;
    try {
        client->receiver.reset(new QueueReceiver(client->Engine()));
    } catch (const std::bad_alloc&) {
        return kFailure;
    }
    if (!client->receiver->Usable()) {
        client->receiver.reset();
        return kFailure;
    }
    client->receiverInUse.store(client->receiver.get(), std::memory_order_release);
    // The queue goes with the handle, after the client and so after its listener.
    client->Engine().SetLendReady([](void* queue) { static_cast<FrameQueue*>(queue)->Nudge(); },
                                  client->queue.get());
    return 0;
}

int PalluxClient_CloseFrameQueue(PalluxClientHandle* client) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr)
        return kFailure;
    queue->Close();
    if (QueueReceiver* receiver = client->receiverInUse.load(std::memory_order_acquire))
        receiver->WakeForGood();
    return 0;
}

int PalluxClient_GetFrameQueueCounts(PalluxClientHandle* client, sFrameQueueCounts* counts) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr || counts == nullptr)
        return kFailure;
    const FrameQueue::Counts c = queue->GetCounts();
    counts->received = c.received;
    counts->dropped = c.dropped;
    counts->skipped = c.skipped;
    counts->queued = c.queued;
    counts->capacity = c.capacity;
    return 0;
}

}  // extern "C"
