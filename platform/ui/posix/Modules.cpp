// Module handles from the dynamic loader, and the resource scripts that modules embed.
#include "platform/ui/posix/Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/EmbeddedResource.h"

namespace ostra::ui {
namespace {

// Holds borrowed pointers: a script adds itself when constructed and removes itself when
// destroyed. `scripts` is read and changed only under `lock`, since modules may load or unload on
// one thread while another searches.
struct Registry {
    std::mutex lock;
    std::vector<const EmbeddedResourceScript*> scripts;
};

// Never destroyed: modules unregister from their own static destructors, which may run
// after this library's.
Registry& Scripts() {
    // Created on first use, so a script constructed during static initialisation finds the
    // registry ready whatever order the translation units start in.
    static Registry* registry = new Registry;
    return *registry;
}

HMODULE MainProgram() {
    // Opened once and kept, so later comparisons all see the same handle.
    static void* const handle = dlopen(nullptr, RTLD_LAZY);
    return reinterpret_cast<HMODULE>(handle);
}

std::string Describe(LPCSTR templateName) {
    if (templateName == nullptr) {
        return "(none)";
    }
    // A numeric id travels in the pointer itself, so this test has to come before the value is
    // read as a string: id 101 yields "101", while there is no text at address 101.
    if (IS_INTRESOURCE(templateName)) {
        return std::to_string(reinterpret_cast<ULONG_PTR>(templateName));
    }
    return templateName;
}

}  // namespace

EmbeddedResourceScript::EmbeddedResourceScript(const char* text, std::size_t size,
                                               const char* fileName)
    : text_(text), size_(size), fileName_(fileName) {
    Registry& r = Scripts();
    std::lock_guard<std::mutex> guard(r.lock);
    r.scripts.push_back(this);
}

EmbeddedResourceScript::~EmbeddedResourceScript() {
    Registry& r = Scripts();
    std::lock_guard<std::mutex> guard(r.lock);
    r.scripts.erase(std::remove(r.scripts.begin(), r.scripts.end(), this), r.scripts.end());
}

namespace detail {

HMODULE ModuleOf(const void* address) {
    Dl_info info;
    struct link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return nullptr;
    }
    if (map->l_prev == nullptr) {  // the first object loaded is the program itself
        return MainProgram();
    }
    // RTLD_NOLOAD finds a library only if it is already loaded, but a successful call still adds a
    // reference, which the dlclose below gives back.
    void* handle = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    // The handle stays valid while the library is loaded; only its identity is wanted.
    dlclose(handle);
    return reinterpret_cast<HMODULE>(handle);
}

// Searches the module's scripts in registration order and copies out the first match; `out` is
// untouched on failure, and `error` must not be null. The lock is held throughout, so no script
// can unregister while its text is parsed. Scripts are parsed anew at each call, and one that does
// not parse ends the search, even if a later one has the dialog.
bool FindModuleDialog(HINSTANCE module, LPCSTR templateName, DialogTemplate* out,
                      std::string* error) {
    const HMODULE wanted = module ? module : MainProgram();
    Registry& r = Scripts();
    std::lock_guard<std::mutex> guard(r.lock);
    bool any = false;
    for (const EmbeddedResourceScript* script : r.scripts) {
        // The address of the embedded text tells which module carries the script.
        if (ModuleOf(script->text()) != wanted) {
            continue;
        }
        any = true;
        std::vector<DialogTemplate> dialogs;
        std::string why;
        if (!ParseResourceScript(std::string(script->text(), script->size()), &dialogs, &why)) {
            *error = std::string(script->fileName()) + ": " + why;
            return false;
        }
        // `d` points into `dialogs`, which dies with this iteration, hence the copy.
        if (const DialogTemplate* d = FindDialogTemplate(dialogs, templateName)) {
            *out = *d;
            return true;
        }
    }
    *error = any ? "no dialog template " + Describe(templateName) + " in the module"
                 : "the module embeds no resource script";
    return false;
}

}  // namespace detail
}  // namespace ostra::ui

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) {
        return ostra::ui::MainProgram();
    }
    void* handle = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    dlclose(handle);
    return reinterpret_cast<HMODULE>(handle);
}

// The reference count of a module is never changed: every handle is as if taken with
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress, HMODULE* module) {
    if (module == nullptr) {
        return FALSE;
    }
    *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
                  ? ostra::ui::detail::ModuleOf(moduleNameOrAddress)
                  : GetModuleHandleA(moduleNameOrAddress);
    return *module != nullptr ? TRUE : FALSE;
}
