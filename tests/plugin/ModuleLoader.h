// Loads a built module by path the way a host does, and finds its entry points by name.
#pragma once

#include <string>

namespace ostra::plugin {

class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    // Unloads the module if it is still loaded.
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool Ok() const { return handle_ != nullptr; }
    void* Handle() const { return handle_; }
    const std::string& Error() const { return error_; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const;
    template <class F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

    // Unloads the module; true when the loader accepted.
    bool Unload();

    // Whether the module at path is loaded in this process.
    static bool IsLoaded(const std::string& path);

private:
    void* handle_ = nullptr;
    std::string error_;
};

// What this process holds right now: its threads and its open sockets.
int RunningThreads();
int OpenSockets();

}  // namespace ostra::plugin
