/*
 * Loads, searches and unloads a DLL through the Windows loader, and passes the thread and socket
 * counts on to the shared Windows test helpers.
 */
#include "tests/plugin/ModuleLoader.h"
#include "tests/win32/WindowsCounts.h"

namespace ostra::plugin {

namespace {

// LoadLibraryEx wants backslashes in a path: C:/a/b.dll becomes C:\a\b.dll.
std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) {
    // With this flag the search for the module's own dependencies starts in the module's folder,
    // not the test program's.
    handle_ = LoadLibraryExA(Backslashed(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle_) {
        error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
    }
}

LoadedModule::~LoadedModule() {
    Unload();
}

void* LoadedModule::Symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

bool LoadedModule::Unload() {
    if (!handle_) {
        return false;
    }
    const bool ok = FreeLibrary(static_cast<HMODULE>(handle_)) != FALSE;
    handle_ = nullptr;
    return ok;
}

bool LoadedModule::IsLoaded(const std::string& path) {
    // GetModuleHandle adds no reference, so there is nothing to release.
    return GetModuleHandleA(Backslashed(path).c_str()) != nullptr;
}

int RunningThreads() {
    return ostra::test::RunningThreads();
}

int OpenSockets() {
    return ostra::test::OpenSockets();
}

}  // namespace ostra::plugin
