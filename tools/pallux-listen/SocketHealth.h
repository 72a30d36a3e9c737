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
    // The drops by kind (SplitDrops): for a full receive buffer and for a bad checksum; -1
    // when the system cannot tell them apart.
    int64_t bufferDrops = -1;
    int64_t checksumDrops = -1;
    // What the system counted on all its UDP sockets over the same time (SplitDrops), for a
    // full receive buffer, a bad checksum and other reasons; known with systemCounts.
    bool systemCounts = false;
    int64_t systemBufferErrors = 0;
    int64_t systemChecksumErrors = 0;
    int64_t systemOtherErrors = 0;
};

// The system's UDP error counters, for all its sockets (on Linux those of the network
// namespace, from /proc/net/snmp): InErrors, of which RcvbufErrors and InCsumErrors.
struct UdpErrors {
    bool known = false;
    int64_t inErrors = 0;
    int64_t receiveBufferErrors = 0;
    int64_t checksumErrors = 0;
};

// The counters now. `procRoot` is "/proc" but for tests.
UdpErrors ReadUdpErrors(const std::string& procRoot = "/proc");
// The counters of the text of /proc/net/snmp (its two "Udp:" lines).
UdpErrors ParseUdpErrors(const std::string& snmp);

// Splits the sockets' drops by kind. The kernel counts both kinds in a socket's drops, and
// apart only for the whole system: the system's counts since `since` (read before the
// sockets opened) decide where only one kind occurred meanwhile; where both did, the split
// stays unknown rather than guessed.
void SplitDrops(SocketHealth& health, const UdpErrors& since, const UdpErrors& now);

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
