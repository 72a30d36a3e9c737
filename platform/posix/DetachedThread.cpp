#include "platform/DetachedThread.h"

#include <dlfcn.h>
#include <pthread.h>

#include <memory>
#include <new>

namespace ostra {

namespace {

// Why the reference is dropped by a key destructor. The thread holds a dlopen reference of
// this module. Had the thread called dlclose itself, the last reference would unmap the module
// while that call's return address still pointed into it. Instead dlclose is the destructor of
// a thread-specific key that holds the reference: libc calls key destructors from its own
// thread exit code, after the start routine below has returned and after the thread_local
// destructors, so when dlclose runs nothing of the module is left on this thread's stack, and
// libc code is all that runs after it returns. (Another key of the module with a value on this
// thread would have its destructor called later, so the thread sets none but this one.)
using KeyDestructor = void (*)(void*);

class ModuleReferenceKey {
public:
    ModuleReferenceKey() {
        // dlclose returns an int that libc does not look at; through void (*)() because
        // that type may stand for any function.
        const KeyDestructor release =
            reinterpret_cast<KeyDestructor>(reinterpret_cast<void (*)()>(&dlclose));
        ok_ = pthread_key_create(&key_, release) == 0;
    }
    // The module is going: no thread holds a reference any more (or the process is ending).
    ~ModuleReferenceKey() {
        if (ok_)
            pthread_key_delete(key_);
    }
    bool Hold(void* module) const { return ok_ && pthread_setspecific(key_, module) == 0; }
    bool ok() const { return ok_; }

private:
    pthread_key_t key_;
    bool ok_;
};

const ModuleReferenceKey& Key() {
    static const ModuleReferenceKey key;
    return key;
}

// A new reference to the module that holds this code; none when it is the program itself
// (which is never unloaded) or cannot be told.
void* ReferenceThisModule() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ReferenceThisModule), &info) == 0 ||
        info.dli_fname == nullptr) {
        return nullptr;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

struct Start {
    std::function<void()> body;
    void* module;
};

extern "C" void* RunDetached(void* argument) {
    std::unique_ptr<Start> start(static_cast<Start*>(argument));
    // First of all: from here on the reference goes only when the thread has left the module.
    // Should the key refuse it, the module stays loaded for good rather than unload under us.
    if (start->module != nullptr)
        Key().Hold(start->module);
    try {
        start->body();
    } catch (...) {
        // Nobody to tell: the body reports its own failures.
    }
    start.reset();  // the body's captures go while the module is certainly here
    return nullptr;
}

}  // namespace

bool StartDetachedThread(std::function<void()> body) {
    if (!Key().ok())
        return false;  // without the key the thread could outlive the module's code
    Start* start = new (std::nothrow) Start{std::move(body), ReferenceThisModule()};
    if (start == nullptr)
        return false;
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attributes, &RunDetached, start) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        // The caller runs in the module and its loader still holds it: this cannot unload it.
        if (start->module != nullptr)
            dlclose(start->module);
        delete start;
    }
    return started;
}

}  // namespace ostra
