#include "net/OwnSockets.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#endif

namespace nettest {

#if defined(_WIN32)

bool SentByThisProcess(const sockaddr_in&) {
    return true;
}

#else

namespace {

std::set<unsigned long> SocketInodes() {
    std::set<unsigned long> inodes;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return inodes;
    while (const dirent* entry = readdir(fds)) {
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        char target[64];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1)
            inodes.insert(inode);
    }
    closedir(fds);
    return inodes;
}

}  // namespace

bool SentByThisProcess(const sockaddr_in& from) {
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    if ((address >> 24) != 127)
        return true;
    // The calling thread's namespace: a test thread may have entered one of the test's own.
    FILE* table = std::fopen("/proc/thread-self/net/udp", "r");
    if (table == nullptr)
        return true;
    const std::set<unsigned long> inodes = SocketInodes();
    const unsigned port = ntohs(from.sin_port);
    bool ours = false;
    char line[512];
    std::fgets(line, sizeof line, table);  // the column heads
    while (!ours && std::fgets(line, sizeof line, table) != nullptr) {
        // "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ..."; the local address
        // is the 32-bit value as the kernel holds it, printed in hex.
        unsigned slot, localAddress, localPort, uid, timeout;
        unsigned long inode;
        if (std::sscanf(line, " %u: %x:%x %*x:%*x %*x %*x:%*x %*x:%*x %*x %u %u %lu", &slot,
                        &localAddress, &localPort, &uid, &timeout, &inode) != 6)
            continue;
        ours = localPort == port && (localAddress == 0 || localAddress == from.sin_addr.s_addr) &&
               inodes.count(inode) != 0;
    }
    std::fclose(table);
    return ours;
}

#endif

}  // namespace nettest
