// The plug-in module as the host holds it: loaded by path, its entry points found by name,
// its one utility class reached through the class descriptor.
#pragma once

#include <string>

#include "host/PluginBase.h"
#include "platform/DynamicLibrary.h"

namespace ostra::hostapp {

// Where to look for the module when no path is given: beside the program, then in ../lib
// from it (as installed). The first that exists; "" when none does.
std::string DefaultModulePath(const std::string& programPath, std::string* looked);

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule() { Unload(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the module and finds its entry points. False with a reason when the file cannot be
    // loaded, lacks an entry point, or offers no utility class; nothing stays loaded then.
    bool Load(const std::string& path, std::string* error);
    void Unload();
    bool Loaded() const { return library_ != nullptr; }
    const std::string& Path() const { return path_; }
    ostra::LibraryHandle Handle() const { return library_; }

    const char* Description() const;
    int NumberOfClasses() const;
    unsigned long Version() const;
    int AutoDefer() const;
    // The class descriptor of the utility class (the first whose superclass is a utility's).
    ClassDesc* UtilityClass() const { return utilityClass_; }
    // The utility object the descriptor hands out (loading flag clear).
    UtilityObj* Utility() const;

private:
    using DescriptionFn = const char* (*)();
    using NumberClassesFn = int (*)();
    using ClassDescFn = ClassDesc* (*)(int);
    using VersionFn = unsigned long (*)();
    using AutoDeferFn = int (*)();

    ostra::LibraryHandle library_ = nullptr;
    std::string path_;
    DescriptionFn description_ = nullptr;
    NumberClassesFn numberClasses_ = nullptr;
    ClassDescFn classDesc_ = nullptr;
    VersionFn version_ = nullptr;
    AutoDeferFn autoDefer_ = nullptr;
    ClassDesc* utilityClass_ = nullptr;
};

}  // namespace ostra::hostapp
