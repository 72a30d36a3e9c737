/*
 * Finds out how many datagrams the kernel dropped on this process's own UDP sockets, and why. The
 * inodes behind the process's descriptors are matched with the rows of the kernel's UDP table,
 * which gives the drops; the same match selects the descriptors asked for their receive buffer.
 * The system-wide error counters are parsed separately, and the difference between two readings
 * sorts the drops by kind, so one reading must be taken before the sockets open. A source that
 * cannot be read leaves its result's known flag false rather than raising an error.
 */
#include "tools/pallux-listen/SocketHealth.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ostra::listen {

namespace {

// The kernel's UDP table: drops by socket inode.
std::map<unsigned long, int64_t> UdpTable(const std::string& table) {
    std::map<unsigned long, int64_t> rows;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) {
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        // Pairs joined by a colon, such as tx:rx, are one word, so the inode is word 9 and the
        // drops word 12. Shorter rows are skipped, and rows with the same inode are summed.
        if (f.size() >= 13)
            rows[std::strtoul(f[9].c_str(), nullptr, 10)] +=
                std::strtoll(f[12].c_str(), nullptr, 10);
    }
    return rows;
}

}  // namespace

int64_t DropsOfSockets(const std::string& table, const std::set<unsigned long>& inodes,
                       int& matched) {
    matched = 0;
    int64_t drops = 0;
    for (const auto& row : UdpTable(table)) {
        if (inodes.count(row.first) != 0) {
            ++matched;
            drops += row.second;
        }
    }
    return drops;
}

#if defined(__linux__)

namespace {

// Socket inodes of this process's descriptors, by descriptor.
std::map<int, unsigned long> SocketDescriptors(const std::string& procRoot) {
    std::map<int, unsigned long> sockets;
    const std::string dir = procRoot + "/self/fd";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return sockets;
    // Listing the directory opens a descriptor of its own, which is left out below.
    const int own = dirfd(d);
    while (dirent* entry = readdir(d)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Entries that are not wholly a number, such as "." and "..", are skipped.
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        // readlink writes no terminator: the zero fill and the byte held back provide the one
        // sscanf needs.
        char target[64] = {};
        const std::string path = dir + "/" + entry->d_name;
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        unsigned long inode = 0;
        // A socket's link reads like "socket:[4321]", which yields inode 4321; files and pipes do
        // not match. Sockets other than UDP are still included here.
        if (n > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1)
            sockets[static_cast<int>(fd)] = inode;
    }
    closedir(d);
    return sockets;
}

}  // namespace

SocketHealth ReadSocketHealth(const std::string& procRoot) {
    SocketHealth health;
    std::ifstream file(procRoot + "/self/net/udp");
    if (!file)
        return health;
    std::ostringstream table;
    table << file.rdbuf();
    const std::map<int, unsigned long> descriptors = SocketDescriptors(procRoot);
    std::set<unsigned long> inodes;
    for (const auto& d : descriptors)
        inodes.insert(d.second);
    // Known means the table was read, even if no socket matched: drops is then 0 and
    // smallestBuffer stays -1.
    health.known = true;
    health.drops = DropsOfSockets(table.str(), inodes, health.sockets);

    // The buffer granted, read from the UDP sockets only (the table names them).
    const std::map<unsigned long, int64_t> udp = UdpTable(table.str());
    for (const auto& d : descriptors) {
        if (udp.count(d.second) == 0)
            continue;
        int granted = 0;
        socklen_t length = sizeof granted;
        // A descriptor may have been closed since it was listed; a failed query only skips it.
        if (getsockopt(d.first, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
            continue;
        granted /= 2;  // Linux reports twice what it grants
        if (health.smallestBuffer < 0 || granted < health.smallestBuffer)
            health.smallestBuffer = granted;
    }
    return health;
}

#else

SocketHealth ReadSocketHealth(const std::string&) {
    return SocketHealth();
}

#endif

UdpErrors ParseUdpErrors(const std::string& snmp) {
    UdpErrors errors;
    std::istringstream lines(snmp);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // The colon keeps out lines such as "UdpLite:", which share the first letters.
        if (line.compare(0, 4, "Udp:") != 0)
            continue;
        std::istringstream fields(line.substr(4));
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        if (names.empty()) {
            names = f;
            continue;
        }
        // The values, in the order of the names line before them.
        int found = 0;
        // Values are found by column name, so the column order does not matter; a line shorter
        // than the other ends the pairing.
        for (size_t i = 0; i < names.size() && i < f.size(); ++i) {
            const int64_t value = std::strtoll(f[i].c_str(), nullptr, 10);
            if (names[i] == "InErrors") {
                errors.inErrors = value;
                ++found;
            } else if (names[i] == "RcvbufErrors") {
                errors.receiveBufferErrors = value;
                ++found;
            } else if (names[i] == "InCsumErrors") {
                errors.checksumErrors = value;
                ++found;
            }
        }
        // A kernel that lacks one of the three columns leaves the counters unknown.
        errors.known = found == 3;
        break;
    }
    return errors;
}

UdpErrors ReadUdpErrors(const std::string& procRoot) {
    std::ifstream file(procRoot + "/self/net/snmp");
    if (!file)
        return UdpErrors();
    std::ostringstream text;
    text << file.rdbuf();
    return ParseUdpErrors(text.str());
}

void SplitDrops(SocketHealth& health, const UdpErrors& since, const UdpErrors& now) {
    health.bufferDrops = health.checksumDrops = -1;
    health.systemCounts = since.known && now.known;
    // Without both readings only a total of zero can be split, as zero of each kind.
    if (!health.systemCounts) {
        if (health.known && health.drops == 0)
            health.bufferDrops = health.checksumDrops = 0;
        return;
    }
    health.systemBufferErrors = now.receiveBufferErrors - since.receiveBufferErrors;
    health.systemChecksumErrors = now.checksumErrors - since.checksumErrors;
    // InErrors includes the other two: if it rose by 10, with 7 for buffers and 2 for checksums, 1
    // is left for other reasons.
    health.systemOtherErrors =
        (now.inErrors - since.inErrors) - health.systemBufferErrors - health.systemChecksumErrors;
    if (!health.known)
        return;
    const bool others = health.systemOtherErrors != 0;
    if (health.drops == 0) {
        health.bufferDrops = health.checksumDrops = 0;
    } else if (health.systemChecksumErrors == 0 && !others) {
        health.bufferDrops = health.drops;
        health.checksumDrops = 0;
    } else if (health.systemBufferErrors == 0 && !others) {
        health.bufferDrops = 0;
        health.checksumDrops = health.drops;
    }
}

std::string ReceiveBufferAdvice(const SocketHealth& health) {
    // An unknown buffer (-1) gives no advice, nor does one of exactly the size asked.
    if (health.smallestBuffer < 0 || health.smallestBuffer >= kAskedReceiveBuffer)
        return "";
    return "the system granted a receive buffer of " + std::to_string(health.smallestBuffer) +
           " bytes of the " + std::to_string(kAskedReceiveBuffer) +
           " asked; raising net.core.rmem_max lifts the limit";
}

}  // namespace ostra::listen
