// Module handles from the dynamic loader, and the resource scripts that modules embed.
#include "host/standin/ui/posix/Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace ostra::standin {
namespace {

HMODULE MainProgram() {
    static void* const handle = dlopen(nullptr, RTLD_LAZY);
    return reinterpret_cast<HMODULE>(handle);
}

std::string Describe(LPCSTR templateName) {
    if (templateName == nullptr) {
        return "(none)";
    }
    if (IS_INTRESOURCE(templateName)) {
        return std::to_string(reinterpret_cast<ULONG_PTR>(templateName));
    }
    return templateName;
}

}  // namespace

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
    void* handle = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    // The handle stays valid while the library is loaded; only its identity is wanted.
    dlclose(handle);
    return reinterpret_cast<HMODULE>(handle);
}

bool FindModuleDialog(HINSTANCE module, LPCSTR templateName, DialogTemplate* out,
                      std::string* error) {
    const HMODULE wanted = module ? module : MainProgram();
    // A module's script is its exported data (cmake/OstraEmbed.cmake). A lookup through a
    // module's handle also searches what the module links, so the script found must lie in
    // the module itself.
    const auto* text =
        static_cast<const char*>(dlsym(reinterpret_cast<void*>(wanted), "OstraResourceScript"));
    const auto* name =
        static_cast<const char*>(dlsym(reinterpret_cast<void*>(wanted), "OstraResourceScriptName"));
    if (text == nullptr || name == nullptr || ModuleOf(text) != wanted) {
        *error = "the module embeds no resource script";
        return false;
    }
    std::vector<DialogTemplate> dialogs;
    std::string why;
    if (!ParseResourceScript(text, &dialogs, &why)) {
        *error = std::string(name) + ": " + why;
        return false;
    }
    if (const DialogTemplate* d = FindDialogTemplate(dialogs, templateName)) {
        *out = *d;
        return true;
    }
    *error = "no dialog template " + Describe(templateName) + " in the module";
    return false;
}

}  // namespace detail
}  // namespace ostra::standin

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) {
        return ostra::standin::MainProgram();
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
                  ? ostra::standin::detail::ModuleOf(moduleNameOrAddress)
                  : GetModuleHandleA(moduleNameOrAddress);
    return *module != nullptr ? TRUE : FALSE;
}
