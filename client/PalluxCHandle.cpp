#include "client/PalluxCHandle.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The handle whose data callback the current thread is in (callbacks of other clients may
// nest inside it: each restores the one it found).
thread_local const PalluxClientHandle* callbackOf = nullptr;

// Handles destroyed from inside their own callbacks go to threads started here, one per
// handle; each new thread joins the one before it, so only the newest is ever left to join,
// and that is done when the module goes.
class LateDestroyer {
public:
    ~LateDestroyer() {
        std::lock_guard<std::mutex> hold(lock);
        if (last.joinable())
            last.join();
    }

    void Add(PalluxClientHandle* handle) {
        std::lock_guard<std::mutex> hold(lock);
        try {
            last = std::thread([handle, before = std::move(last)]() mutable {
                while (handle->callsRunning > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                delete handle;
                if (before.joinable())
                    before.join();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the handle stays, closed and silent, rather than be
            // destroyed on the thread its destruction would wait for.
        }
    }

private:
    std::mutex lock;
    std::thread last;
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
