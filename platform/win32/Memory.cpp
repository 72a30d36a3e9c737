#include "platform/Memory.h"

#include <windows.h>

#include <algorithm>

namespace ostra {

// A 32-bit process runs out of address space long before the machine runs out of memory, so
// the room is the smaller of the two.
std::uint64_t AvailableMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return UINT64_MAX;
    }
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

}  // namespace ostra
