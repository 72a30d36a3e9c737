// What the system knows of the client's sockets that the client itself cannot tell: datagrams
// the system dropped because a receive buffer was full, and the buffer it granted. Read on
// Linux from the process's own descriptors and the kernel's UDP socket table; elsewhere
// nothing is known.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace ostra::listen {

// What the client asks of each of its sockets.
constexpr int kAskedReceiveBuffer = 1048576;

struct SocketHealth {
    bool known = false;       // false where the system tells nothing
    int sockets = 0;          // UDP sockets of this process
    int64_t drops = 0;        // datagrams dropped by the system, summed over them
    int smallestBuffer = -1;  // smallest receive buffer granted, in bytes; -1 unknown
};

// The UDP sockets open in this process. `procRoot` is "/proc" but for tests.
SocketHealth ReadSocketHealth(const std::string& procRoot = "/proc");

// Sums the drops column of a kernel UDP table (the text of /proc/net/udp) over the sockets
// whose inode is in `inodes`; counts the rows matched in `matched`.
int64_t DropsOfSockets(const std::string& table, const std::set<unsigned long>& inodes,
                       int& matched);

// A sentence naming the setting that lifts the limit when a buffer came out smaller than
// asked; "" otherwise.
std::string ReceiveBufferAdvice(const SocketHealth& health);

}  // namespace ostra::listen
