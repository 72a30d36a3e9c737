/*
 * Translates failures of POSIX socket calls into the Windows Sockets numbers that callers compare
 * against. Two switches without state do the work: one takes an errno, the other a getnameinfo
 * result, and the second hands over to the first when the cause lies in errno. A third function
 * stores a translated errno through WSASetLastError, so that WSAGetLastError can hand it out
 * later. It takes errno as an argument, which the caller reads before another call can overwrite
 * it.
 */
#include "platform/posix/SocketErrors.h"

#include <netdb.h>

#include <cerrno>

#include "platform/Sockets.h"

namespace ostra::net::posix {

// Several errno values may share one result, so the mapping cannot be turned back: EACCES and
// EPERM both give WSAEACCES. A new case needs a number that no other label here has on the target
// system.
int WsaErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:  // Windows reports a handle that is no socket, whatever it is
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        // On Linux EAGAIN and EWOULDBLOCK are the same number, and a switch with two equal labels
        // does not compile. The second label is therefore added just where the numbers differ.
        case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        // ENOTSUP needs the same care: it equals EOPNOTSUPP on Linux and may differ elsewhere.
        case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
        case ENODEV:  // a membership on an address that is no interface's
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
        case EPIPE:  // sending on a socket shut down for sending
            return WSAESHUTDOWN;
        case ETOOMANYREFS:
            return WSAETOOMANYREFS;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case ELOOP:
            return WSAELOOP;
        case ENAMETOOLONG:
            return WSAENAMETOOLONG;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        case ENOTEMPTY:
            return WSAENOTEMPTY;
        case EUSERS:
            return WSAEUSERS;
        case EDQUOT:
            return WSAEDQUOT;
        case ESTALE:
            return WSAESTALE;
        case EREMOTE:
            return WSAEREMOTE;
        case ECANCELED:
            return WSAECANCELLED;
        default:
            return WSASYSCALLFAILURE;
    }
}

// Reads `error` for EAI_SYSTEM alone; with other results it may hold anything. For example,
// EAI_SYSTEM with EBADF goes through WsaErrorFromErrno and gives WSAENOTSOCK, while EAI_NONAME
// gives WSAHOST_NOT_FOUND whatever `error` is.
int WsaErrorFromNameInfo(int result, int error) {
    switch (result) {
        case 0:
            return 0;
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_BADFLAGS:
            return WSAEINVAL;
        case EAI_FAIL:
            return WSANO_RECOVERY;
        case EAI_FAMILY:
            return WSAEAFNOSUPPORT;
        case EAI_MEMORY:
            return WSA_NOT_ENOUGH_MEMORY;
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
        case EAI_OVERFLOW:
            return WSAEFAULT;
        case EAI_SYSTEM:
            return WsaErrorFromErrno(error);
        default:
            return WSASYSCALLFAILURE;
    }
}

void SetLastErrorFromErrno(int error) {
    WSASetLastError(WsaErrorFromErrno(error));
}

}  // namespace ostra::net::posix
