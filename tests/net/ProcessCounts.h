// What the test process holds right now: open file descriptors (on Windows, open sockets) and
// threads.
#pragma once

namespace nettest {

int OpenDescriptors();
int RunningThreads();

}  // namespace nettest
