// The POSIX backend's bridge from errno to Windows Sockets error codes.
#pragma once

namespace ostra::net::posix {

// The Windows Sockets code for an errno of a socket call; WSASYSCALLFAILURE when there is no
// counterpart, 0 for 0.
int WsaErrorFromErrno(int error);
// The Windows Sockets code for a getnameinfo result (EAI_*); `error` is errno for EAI_SYSTEM.
int WsaErrorFromNameInfo(int result, int error);
// Records an errno as the calling thread's last socket error.
void SetLastErrorFromErrno(int error);

}  // namespace ostra::net::posix
