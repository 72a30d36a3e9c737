/*
 * Loads, searches and unloads a shared object through the dl functions, and counts this process's
 * threads and sockets from its entries under /proc/self.
 */
#include "tests/plugin/ModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace ostra::plugin {

LoadedModule::LoadedModule(const std::string& path) {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load with a message
    // instead of a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
    }
}

LoadedModule::~LoadedModule() {
    Unload();
}

void* LoadedModule::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

bool LoadedModule::Unload() {
    if (!handle_) {
        return false;
    }
    const bool ok = dlclose(handle_) == 0;
    // Cleared even if dlclose failed, so the destructor does not close the handle again.
    handle_ = nullptr;
    return ok;
}

bool LoadedModule::IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    // A successful RTLD_NOLOAD open still adds a reference, which would keep the module loaded if
    // not dropped.
    dlclose(handle);
    return true;
}

namespace {

int CountEntries(const char* folder, const char* linkPrefix) {
    std::error_code ec;
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!linkPrefix) {
            ++n;
            continue;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
        // Socket links read like socket:[123], hence the match at position 0.
        if (!ec && target.string().rfind(linkPrefix, 0) == 0) {
            ++n;
        }
    }
    return n;
}

}  // namespace

int RunningThreads() {
    return CountEntries("/proc/self/task", nullptr);
}

int OpenSockets() {
    return CountEntries("/proc/self/fd", "socket:");
}

}  // namespace ostra::plugin
