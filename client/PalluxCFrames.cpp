// The C functions of the frame queue (FrameQueue.h) on a handle.
#include <mutex>
#include <new>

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
    return Result(queue->TakeOldest(timeoutMs, buffer, bufferSize, *bytes));
}

int PalluxClient_LatestPackedFrame(PalluxClientHandle* client, void* buffer, int bufferSize,
                                   int* bytes) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr || bytes == nullptr)
        return kFailure;
    return Result(queue->TakeLatest(buffer, bufferSize, *bytes));
}

int PalluxClient_CloseFrameQueue(PalluxClientHandle* client) {
    FrameQueue* queue = QueueOf(client);
    if (queue == nullptr)
        return kFailure;
    queue->Close();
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
