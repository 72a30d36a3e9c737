// How much memory this process may still take, so that a large buffer the machine cannot
// hold is refused up front rather than failing half-way.
#pragma once

#include <cstdint>

namespace ostra {

// Bytes available to this process: the smaller of the system's available memory and the room
// left under the memory limit of the process's control group (and of its parents). Returns
// UINT64_MAX when neither can be read.
std::uint64_t AvailableMemoryBytes();

}  // namespace ostra
