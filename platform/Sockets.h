// The socket face of the platform layer: the Windows Sockets vocabulary that the client and
// the helpers are written in, with one implementation per system (posix/, win32/).
//
// Two kinds of names:
//  - Names that only Windows Sockets has (WSAStartup, WSACleanup, WSAGetLastError,
//    WSASetLastError, closesocket, WSADATA, SD_BOTH, the WSAE* codes) are global, exactly as
//    on Windows. On Windows they are the system's own.
//  - Calls whose names POSIX already uses for something slightly different (socket, bind,
//    sendto, recvfrom, shutdown, getsockname, socket options) live in ostra::net with the
//    Windows Sockets signatures. On Windows most of them are the system's calls; on POSIX
//    they wrap the system's and record its errors as below.
// in_addr, sockaddr_in, sockaddr, ip_mreq, htons/ntohs/htonl/ntohl, inet_addr, AF_INET,
// SOCK_DGRAM, IPPROTO_UDP and the INADDR_* values are the system's on both.
//
// Errors. Every ostra::net call and closesocket that fails sets the calling thread's last
// socket error, which WSAGetLastError reads, in Windows Sockets numbering on every system
// (on POSIX, EMSGSIZE becomes WSAEMSGSIZE 10040, EADDRINUSE WSAEADDRINUSE 10048, and so on).
// A call that succeeds leaves it as it was; a thread on which no call has failed reads 0.
// An errno with no Windows Sockets counterpart becomes WSASYSCALLFAILURE (10107).
//
// Addresses: in_addr and the `unsigned long` addresses of the helpers hold the 32-bit IPv4
// address in network byte order, first octet in the lowest-addressed byte of the 32-bit value.
// Ports are in host order until they are put into a sockaddr_in with htons.
//
// The library need not be started for these calls to work on POSIX; code that also runs on
// Windows starts it with WSAStartup as it must there.
#pragma once

#include "platform/SocketTypes.h"

#if defined(_WIN32)
#include <ws2tcpip.h>
// What inet_addr returns, under its POSIX name.
typedef unsigned long in_addr_t;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#if !defined(_WIN32)

// The start-up record that WSAStartup fills.
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
    unsigned short wVersion;
    unsigned short wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

#ifndef MAKEWORD
#define MAKEWORD(low, high)                                            \
    (static_cast<unsigned short>((static_cast<unsigned>(low) & 0xFF) | \
                                 ((static_cast<unsigned>(high) & 0xFF) << 8)))
#endif

// shutdown directions.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// Windows Sockets error codes, as WSAGetLastError reports them.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSAENOMORE = 10102;
constexpr int WSAECANCELLED = 10103;
constexpr int WSAEINVALIDPROCTABLE = 10104;
constexpr int WSAEINVALIDPROVIDER = 10105;
constexpr int WSAEPROVIDERFAILEDINIT = 10106;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSASERVICE_NOT_FOUND = 10108;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSA_E_NO_MORE = 10110;
constexpr int WSA_E_CANCELLED = 10111;
constexpr int WSAEREFUSED = 10112;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;

// Starts the socket library; reference counted, each successful call wants one WSACleanup.
// Fills *data; returns 0, WSAVERNOTSUPPORTED for a requested version below 1.0, or WSAEFAULT
// for a null record.
int WSAStartup(unsigned short versionRequested, WSADATA* data);
// Releases one start-up: 0, or SOCKET_ERROR (WSANOTINITIALISED) when none is left.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
// Closes the socket: 0, or SOCKET_ERROR.
int closesocket(SOCKET s);

#endif  // !_WIN32

namespace ostra::net {

// Socket options by name; each backend sets its own system's option. The value of every
// option is a 4-byte int (0 or 1 for the switches, bytes for the buffers, hops for the TTL),
// except AddMembership (an ip_mreq: group, then interface; 8 bytes) and MulticastInterface
// (an in_addr; 4 bytes).
enum class SocketOption {
    ReuseAddress,        // socket level SO_REUSEADDR
    Broadcast,           // socket level SO_BROADCAST
    ReceiveBuffer,       // socket level SO_RCVBUF
    SendBuffer,          // socket level SO_SNDBUF
    AddMembership,       // IP level, join a multicast group on an interface
    DontFragment,        // IP level, 1 when datagrams go out with the don't-fragment flag
    MulticastInterface,  // IP level, outgoing interface of multicast sends
    MulticastLoop,       // IP level, 1 when own multicast sends are looped back
    MulticastTtl,        // IP level, time-to-live of multicast sends
    MulticastAll,        // IP level, 1 when a socket bound to the wildcard address receives
                         // every group joined on the host for its port, 0 when only the groups
                         // it joined itself; Windows always filters by the socket's own
                         // memberships, so there 0 is accepted and 1 refused
};

// Returns the new socket, or INVALID_SOCKET.
SOCKET socket(int family, int type, int protocol);
// 0, or SOCKET_ERROR.
int bind(SOCKET s, const sockaddr* address, int addressLength);
// Sends one datagram: the bytes sent, or SOCKET_ERROR.
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
// Blocks until one datagram arrives: its length (cut to `length`), 0 once the socket has been
// shut down, or SOCKET_ERROR. `from` and `fromLength` may be null.
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
// Shuts down SD_RECEIVE, SD_SEND or SD_BOTH; this wakes a thread blocked in recvfrom on the
// socket. 0, or SOCKET_ERROR. An unconnected datagram socket shuts down successfully.
int shutdown(SOCKET s, int how);
// The socket's bound address, e.g. to read back the port that binding to port 0 chose.
int getsockname(SOCKET s, sockaddr* address, int* addressLength);
// Sets or reads an option (values as listed at SocketOption). Buffer sizes read back as the
// number of bytes granted, in the Windows sense (Linux reports twice what it grants; the POSIX
// backend halves that). Reading DontFragment and writing back what was read leaves the
// system's setting as it was. 0, or SOCKET_ERROR.
int setsockopt(SOCKET s, SocketOption option, const char* value, int length);
int getsockopt(SOCKET s, SocketOption option, char* value, int* length);

// Numeric reverse lookup of an IPv4 socket address into text: never asks the resolver.
// 0, or non-zero with the last socket error set.
int NumericNameInfo(const sockaddr_in& address, char* host, int hostLength, char* service,
                    int serviceLength);
// Reverse lookup of an address's host name through the resolver; may block on the network,
// so only the engine's host-name lookup thread calls it. 0 with the name written (always
// terminated), or non-zero when no name is known.
int HostNameByAddress(in_addr address, char* name, int nameLength);
// The computer's name (the host name on POSIX): 0 with the name written (always terminated),
// or non-zero.
int ComputerName(char* name, int nameLength);
// The computer's IPv4 addresses, at most `capacity` of them: on POSIX those of the interfaces
// that are up, non-loopback ones first in the system's order, loopback ones last. Returns the
// number written (0 when capacity is 0 or less), or -1 when the list cannot be read.
int LocalAddresses(in_addr* addresses, int capacity);

}  // namespace ostra::net
