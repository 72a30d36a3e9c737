// Loading a shared library by path and finding its exported functions by name, the way a host
// loads its plug-in modules; and the path of the running program, to look for modules beside
// it. Only the programs that load modules use this, not the module itself.
#pragma once

#include <string>

namespace ostra {

// An open library; null when none.
using LibraryHandle = void*;

// Loads the library at path, resolving every symbol now; a path without a folder names a file
// in the current folder, never one found on the system's library path. On failure returns
// null and says why in error.
LibraryHandle OpenLibrary(const std::string& path, std::string* error);

// The address of an exported symbol, or null when the library has none by that name.
void* LibrarySymbol(LibraryHandle library, const char* name);

// Gives the library up; the system unloads it once nothing else holds it.
void CloseLibrary(LibraryHandle library);

// The absolute path of the running program, or "" when it cannot be told.
std::string ProgramPath();

// True when a file exists at path (the host looks in several places for a module).
bool FileExists(const std::string& path);

}  // namespace ostra
