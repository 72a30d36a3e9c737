#include "client/PalluxCHandle.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The handle whose data callback the current thread is in (callbacks of other clients may
// nest inside it: each restores the one it found).
thread_local const PalluxClientHandle* callbackOf = nullptr;

// Handles destroyed from inside their own callbacks go to threads started here, one per
// handle. Threads that have finished are joined when the next one starts; those still
// running when the module goes are joined then.
class LateDestroyer {
public:
    ~LateDestroyer() {
        std::lock_guard<std::mutex> hold(lock);
        for (Pending& p : pending)
            p.thread.join();
    }

    void Add(PalluxClientHandle* handle) {
        std::lock_guard<std::mutex> hold(lock);
        for (auto p = pending.begin(); p != pending.end();) {
            if (*p->done) {
                p->thread.join();
                p = pending.erase(p);
            } else {
                ++p;
            }
        }
        try {
            pending.reserve(pending.size() + 1);  // so that adding the thread cannot fail
            std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
            std::thread thread([handle, done] {
                while (handle->callsRunning > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                delete handle;
                *done = true;
            });
            pending.push_back(Pending{std::move(thread), std::move(done)});
        } catch (const std::exception&) {
            // No thread (or no memory) to be had: the handle stays, closed and silent,
            // rather than be destroyed on the thread its destruction would wait for.
        }
    }

private:
    struct Pending {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex lock;
    std::vector<Pending> pending;
};

}  // namespace

void DeliverFrame(sFrameOfMocapData* frame, void* user) {
    PalluxClientHandle* handle = static_cast<PalluxClientHandle*>(user);
    PalluxDataCallback callback;
    void* callbackUser;
    {
        std::lock_guard<std::mutex> hold(handle->callbackLock);
        if (handle->closing)
            return;
        callback = handle->callback;
        callbackUser = handle->user;
    }
    if (callback == nullptr)
        return;
    const PalluxClientHandle* outer = callbackOf;
    callbackOf = handle;
    callback(frame, callbackUser);
    callbackOf = outer;
    if (handle->destroyAfterCallback)
        DestroyLater(handle);
}

bool InsideOwnCallback(const PalluxClientHandle* handle) {
    return callbackOf == handle;
}

void DestroyLater(PalluxClientHandle* handle) {
    static LateDestroyer destroyer;
    destroyer.Add(handle);
}
