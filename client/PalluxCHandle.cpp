#include "client/PalluxCHandle.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Thread.h"

namespace ostra::client {

namespace {

// The callback of a handle that a thread is in; callbacks of other clients may nest inside
// it, each linked to the one it found.
struct CallbackScope {
    const PalluxClientHandle* handle;
    CallbackScope* outer;
    // Destroy was called from inside this callback: the handle goes once it has returned.
    // Only this thread reads it, since the handle's listeners may be in callbacks at once.
    bool destroyAfter;
};
thread_local CallbackScope* innermost = nullptr;

CallbackScope* ScopeOf(const PalluxClientHandle* handle) {
    for (CallbackScope* scope = innermost; scope != nullptr; scope = scope->outer) {
        if (scope->handle == handle)
            return scope;
    }
    return nullptr;
}

// Handles destroyed from inside their own callbacks go to threads started here, one per
// handle. Threads that have finished are joined when the next one starts; those still
// running when the module goes are joined then.
class LateDestroyer {
public:
    ~LateDestroyer() {
        std::lock_guard<std::mutex> hold(lock_);
        for (Pending& p : pending_)
            p.thread.join();
    }

    void Add(PalluxClientHandle* handle) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto p = pending_.begin(); p != pending_.end();) {
            if (*p->done) {
                p->thread.join();
                p = pending_.erase(p);
            } else {
                ++p;
            }
        }
        try {
            pending_.reserve(pending_.size() + 1);  // so that adding the thread cannot fail
            std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
            ostra::Thread thread([handle, done] {
                while (handle->callsRunning > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                delete handle;
                *done = true;
            });
            pending_.push_back(Pending{std::move(thread), std::move(done)});
        } catch (const std::exception&) {
            // No thread (or no memory) to be had: the handle stays, closed and silent,
            // rather than be destroyed on the thread its destruction would wait for.
        }
    }

private:
    struct Pending {
        ostra::Thread thread;  // on Windows, joined at unload without waiting for its exit
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex lock_;
    std::vector<Pending> pending_;
};

// Calls the caller's callback `which` of the handle with `args` and its user pointer, unless
// the handle is closing; a Destroy from inside it takes effect once it has returned.
template <typename Function, typename... Args>
void CallOut(PalluxClientHandle* handle, CallerCallback<Function> PalluxClientHandle::*which,
             Args... args) {
    CallerCallback<Function> callback;
    {
        std::lock_guard<std::mutex> hold(handle->callbackLock);
        if (handle->closing)
            return;
        callback = handle->*which;
    }
    if (callback.function == nullptr)
        return;
    CallbackScope scope{handle, innermost, false};
    innermost = &scope;
    callback.function(args..., callback.user);
    innermost = scope.outer;
    if (scope.destroyAfter)
        DestroyLater(handle);
}

}  // namespace

}  // namespace ostra::client

PalluxClientHandle::~PalluxClientHandle() {
    if (ostra::client::QueueReceiver* r = receiverInUse.load(std::memory_order_acquire)) {
        queue->Close();
        r->WakeForGood();
        while (receiving.load(std::memory_order_acquire) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace ostra::client {

void DeliverFrame(sFrameOfMocapData* frame, void* handle) {
    PalluxClientHandle* h = static_cast<PalluxClientHandle*>(handle);
    if (ostra::client::FrameQueue* queue = h->queueInUse.load(std::memory_order_acquire))
        queue->Push(*frame);
    CallOut(h, &PalluxClientHandle::data, frame);
}

void DeliverDatagram(const char* datagram, int bytes, void* handle) {
    CallOut(static_cast<PalluxClientHandle*>(handle), &PalluxClientHandle::raw, datagram, bytes);
}

bool InsideOwnCallback(const PalluxClientHandle* handle) {
    return ScopeOf(handle) != nullptr;
}

bool DestroyAfterOwnCallback(const PalluxClientHandle* handle) {
    CallbackScope* scope = ScopeOf(handle);
    if (scope == nullptr)
        return false;
    scope->destroyAfter = true;
    return true;
}

void DestroyLater(PalluxClientHandle* handle) {
    static LateDestroyer destroyer;
    destroyer.Add(handle);
}

}  // namespace ostra::client
