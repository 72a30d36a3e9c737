/*
 * Opens a plug-in library, resolves its five entry points and picks out its utility class. Load
 * leaves the object either fully set or, through Unload, completely empty. The stored function
 * pointers and class descriptor come from the library, so they are cleared together with its
 * handle. With nothing loaded, the query methods return an empty string, zero or null.
 */
#include "tools/ostra-host/PluginModule.h"

namespace ostra::hostapp {

namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Fn is deduced from the member being filled, and the cast is unchecked, so that member's type
// must match the module's function.
template <class Fn>
bool Find(ostra::LibraryHandle library, const char* name, Fn* fn, std::string* error) {
    *fn = reinterpret_cast<Fn>(ostra::LibrarySymbol(library, name));
    if (*fn == nullptr) {
        *error = std::string("it has no entry point ") + name;
        return false;
    }
    return true;
}

}  // namespace

// For /opt/bin/host this tries /opt/bin, then /opt/bin/../lib. The paths that failed are gathered
// in looked, for use in a message.
std::string DefaultModulePath(const std::string& programPath, std::string* looked) {
    const std::string dir = DirectoryOf(programPath);
    const std::string candidates[] = {dir + "/" + OSTRA_MODULE_FILE_NAME,
                                      dir + "/../lib/" + OSTRA_MODULE_FILE_NAME};
    looked->clear();
    for (const std::string& c : candidates) {
        if (ostra::FileExists(c)) {
            return c;
        }
        *looked += (looked->empty() ? "" : ", ") + c;
    }
    return {};
}

bool PluginModule::Load(const std::string& path, std::string* error) {
    // The previous module goes first, so it is lost even when the new one fails to load.
    Unload();
    std::string why;
    ostra::LibraryHandle library = ostra::OpenLibrary(path, &why);
    if (library == nullptr) {
        *error = "cannot load the module " + path + ": " + why;
        return false;
    }
    // Stored before the lookups so that Unload can close the library if one of them fails.
    library_ = library;
    path_ = path;
    // The chain stops at the first missing name, which is the one why reports.
    if (!Find(library, "LibDescription", &description_, &why) ||
        !Find(library, "LibNumberClasses", &numberClasses_, &why) ||
        !Find(library, "LibClassDesc", &classDesc_, &why) ||
        !Find(library, "LibVersion", &version_, &why) ||
        !Find(library, "CanAutoDefer", &autoDefer_, &why)) {
        *error = "the module " + path + " is not a plug-in: " + why;
        Unload();
        return false;
    }
    const int count = numberClasses_();
    for (int i = 0; i < count && utilityClass_ == nullptr; ++i) {
        ClassDesc* desc = classDesc_(i);
        if (desc != nullptr && desc->SuperClassID() == kUtilitySuperClass) {
            utilityClass_ = desc;
        }
    }
    if (utilityClass_ == nullptr) {
        *error = "the module " + path + " offers no utility class";
        Unload();
        return false;
    }
    return true;
}

// Also runs when nothing is loaded, as Load and the destructor require. Descriptors obtained
// earlier must not be used afterwards.
void PluginModule::Unload() {
    if (library_ != nullptr) {
        ostra::CloseLibrary(library_);
    }
    library_ = nullptr;
    path_.clear();
    description_ = nullptr;
    numberClasses_ = nullptr;
    classDesc_ = nullptr;
    version_ = nullptr;
    autoDefer_ = nullptr;
    utilityClass_ = nullptr;
}

const char* PluginModule::Description() const {
    return description_ ? description_() : "";
}

int PluginModule::NumberOfClasses() const {
    return numberClasses_ ? numberClasses_() : 0;
}

unsigned long PluginModule::Version() const {
    return version_ ? version_() : 0;
}

int PluginModule::AutoDefer() const {
    return autoDefer_ ? autoDefer_() : 0;
}

UtilityObj* PluginModule::Utility() const {
    // The cast is unchecked and relies on the superclass test in Load. Create is called anew each
    // time.
    return utilityClass_ ? static_cast<UtilityObj*>(utilityClass_->Create(FALSE)) : nullptr;
}

}  // namespace ostra::hostapp
