// The socket types that the exported signatures use: SOCKET, INVALID_SOCKET, SOCKET_ERROR
// and the system's IPv4 address (in_addr).
//
// This header is installed beside PalluxHelper.h, so it includes nothing of the project. On
// Windows it is the system's Windows Sockets 2 header; elsewhere it is the system's IPv4
// address header plus the few Windows Sockets names that a POSIX system does not have.
#pragma once

#if defined(_WIN32)

#include <winsock2.h>

#else

#include <netinet/in.h>

#include <cstdint>

// A socket handle is unsigned, as on Windows; INVALID_SOCKET has all bits set.
typedef std::uintptr_t SOCKET;

#ifndef INVALID_SOCKET
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#endif
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

#endif
