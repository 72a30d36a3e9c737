// How the POSIX backend orders the computer's addresses, apart from reading the interface
// list, so that the order can be checked on any list.
#pragma once

#include <netinet/in.h>

namespace ostra::net::posix {

// One IPv4 address of the interface list, in the system's order.
struct InterfaceAddress {
    in_addr address;
    bool up;
    bool loopback;
};

// Writes the addresses of the interfaces that are up, non-loopback ones first, then loopback
// ones, each group in list order; at most `capacity`. Returns the number written.
int OrderLocalAddresses(const InterfaceAddress* list, int count, in_addr* out, int capacity);

}  // namespace ostra::net::posix
