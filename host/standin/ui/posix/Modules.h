// Module handles and the dialog templates of the resource scripts embedded in modules.
#pragma once

#include <string>

#include "host/standin/ui/posix/ResourceScript.h"
#include "platform/ui/WinUser.h"

namespace ostra::standin::detail {

// The handle of the loaded module that holds an address: the dl handle of a shared library,
// or of the main program.
HMODULE ModuleOf(const void* address);

// Finds a dialog template among the scripts embedded in a module (null: the main program).
// On failure says why in `error`.
bool FindModuleDialog(HINSTANCE module, LPCSTR templateName, DialogTemplate* out,
                      std::string* error);

}  // namespace ostra::standin::detail
