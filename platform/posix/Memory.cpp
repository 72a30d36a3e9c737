/*
 * Works out the memory still open to the process by parsing text from /proc and the control group
 * files. AvailableMemoryBytes() reads the two /proc files and takes the smaller of the system's
 * figure and the group's. A file that is missing or does not parse ends up as kUnknownMemory, the
 * largest value, so it drops out of every std::min and a known figure wins. The two parsers take
 * their text as arguments, though CgroupRoomFrom still reads the limit and usage files below the
 * root it is given.
 */
#include "platform/Memory.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/posix/MemoryInfo.h"

namespace ostra {

namespace posix {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A limit or usage file: a number of bytes, or kUnknownMemory for "max", missing or unreadable.
std::uint64_t ReadBytes(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::uint64_t value = 0;
    if (!(in >> value)) {
        return kUnknownMemory;
    }
    return value;
}

// An unknown limit sets no bound, while an unknown usage counts as 0 and leaves the whole limit.
// Limit 100 with usage 30 gives 70; with usage 120 it gives 0, where the unsigned subtraction
// would wrap.
std::uint64_t Room(std::uint64_t limit, std::uint64_t usage) {
    if (limit == kUnknownMemory) {
        return kUnknownMemory;
    }
    if (usage == kUnknownMemory) {
        usage = 0;
    }
    return limit > usage ? limit - usage : 0;
}

// Smallest room over the group `path` (below `base`) and each of its parents up to `base`.
std::uint64_t RoomUpTo(const std::string& base, std::string path, const char* limitFile,
                       const char* usageFile) {
    std::uint64_t room = kUnknownMemory;
    for (;;) {
        const std::string folder = base + path;
        room = std::min(
            room, Room(ReadBytes(folder + "/" + limitFile), ReadBytes(folder + "/" + usageFile)));
        // Each turn cuts the last path component: "/a/b" is read, then "/a", then the empty path,
        // which is `base` itself and ends the loop.
        const auto slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) {
            break;
        }
        path.erase(slash);
    }
    return room;
}

}  // namespace

std::uint64_t MemAvailableFrom(const std::string& meminfo) {
    std::istringstream in(meminfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) {
            continue;
        }
        // 13 is the length of "MemAvailable:"; the number after it is in kilobytes, so 2048
        // returns 2097152.
        std::istringstream fields(line.substr(13));
        std::uint64_t kilobytes = 0;
        if (fields >> kilobytes) {
            return kilobytes * 1024;
        }
    }
    return kUnknownMemory;
}

std::uint64_t CgroupRoomFrom(const std::string& procSelfCgroup, const std::string& cgroupRoot) {
    std::uint64_t room = kUnknownMemory;
    std::istringstream in(procSelfCgroup);
    std::string line;
    while (std::getline(in, line)) {
        // hierarchy-id:controllers:path
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Everything after the second colon is the path, including further colons.
        std::string path = line.substr(second + 1);
        if (path == "/") {
            path.clear();
        }
        if (id == "0" && controllers.empty()) {
            // The unified hierarchy, mounted at the root or (hybrid layout) at unified/.
            for (const std::string& base : {cgroupRoot, cgroupRoot + "/unified"}) {
                // Both places are tried; one that does not exist reads as unknown and leaves
                // `room` as it was.
                room = std::min(room, RoomUpTo(base, path, "memory.max", "memory.current"));
            }
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            // The added commas make the test match a whole controller name: "cpu,memory" is
            // searched as ",cpu,memory,".
            room = std::min(room, RoomUpTo(cgroupRoot + "/memory", path, "memory.limit_in_bytes",
                                           "memory.usage_in_bytes"));
        }
    }
    return room;
}

}  // namespace posix

std::uint64_t AvailableMemoryBytes() {
    const std::uint64_t system = posix::MemAvailableFrom(posix::ReadFile("/proc/meminfo"));
    const std::uint64_t group =
        posix::CgroupRoomFrom(posix::ReadFile("/proc/self/cgroup"), "/sys/fs/cgroup");
    return std::min(system, group);
}

}  // namespace ostra
