// The readings behind AvailableMemoryBytes, from files whose roots tests can choose.
#pragma once

#include <cstdint>
#include <string>

namespace ostra::posix {

constexpr std::uint64_t kUnknownMemory = UINT64_MAX;

// MemAvailable of a meminfo text, in bytes; kUnknownMemory when it has none.
std::uint64_t MemAvailableFrom(const std::string& meminfo);
// Room left under the memory limits of the process's control group and its parents, given
// the text of /proc/self/cgroup and the folder where the hierarchies are mounted; cgroup v2
// (memory.max, memory.current) and v1 (memory/ ... memory.limit_in_bytes, usage_in_bytes).
// kUnknownMemory when no limit is set or none can be read.
std::uint64_t CgroupRoomFrom(const std::string& procSelfCgroup, const std::string& cgroupRoot);

}  // namespace ostra::posix
