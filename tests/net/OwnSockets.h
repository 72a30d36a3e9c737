// Whether a datagram on loopback came from this test process: a server port a test takes may
// have been another process's a moment ago, and that process's client may still be pinging it.
#pragma once

#include "platform/Sockets.h"

namespace nettest {

// True when a UDP socket of this process is bound to `from`'s port (on its address or on
// any), as the calling thread's network namespace lists them. True as well for any source off
// loopback (only the test's own namespaces carry such traffic) and wherever the system keeps
// no such list (Windows).
bool SentByThisProcess(const sockaddr_in& from);

}  // namespace nettest
