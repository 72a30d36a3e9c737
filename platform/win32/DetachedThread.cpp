#include "platform/DetachedThread.h"

#include <windows.h>

#include <memory>
#include <new>

namespace ostra {

namespace {

struct Start {
    std::function<void()> body;
    HMODULE module;
};

// FreeLibraryAndExitThread drops the reference and ends the thread in one call that never
// returns, so no code of the module runs once the reference is gone. A raw CreateThread
// thread, because nothing may wait for it: a module's static destructors run under the
// loader lock, where waiting for a thread deadlocks.
DWORD WINAPI RunDetached(LPVOID argument) {
    HMODULE module;
    {
        std::unique_ptr<Start> start(static_cast<Start*>(argument));
        module = start->module;
        try {
            start->body();
        } catch (...) {
            // Nobody to tell: the body reports its own failures.
        }
    }
    FreeLibraryAndExitThread(module, 0);
    return 0;  // not reached
}

}  // namespace

bool StartDetachedThread(std::function<void()> body) {
    HMODULE module = nullptr;
    // A counted reference to the module that holds this code (the program itself, when
    // linked in: balanced all the same by the free at the thread's end).
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&RunDetached), &module)) {
        return false;
    }
    Start* start = new (std::nothrow) Start{std::move(body), module};
    if (start == nullptr) {
        FreeLibrary(module);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, &RunDetached, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
}

}  // namespace ostra
