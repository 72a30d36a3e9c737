// What the test process holds right now: open file descriptors (on Windows, open sockets),
// threads and memory.
#pragma once

namespace nettest {

int OpenDescriptors();
int RunningThreads();
// Bytes of memory the process holds: its resident set (Linux), its committed private memory
// (Windows); -1 when it cannot be told.
long long HeldMemoryBytes();

}  // namespace nettest
