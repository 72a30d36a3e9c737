// What the test process holds right now, read from /proc: open file descriptors and threads.
#pragma once

namespace nettest {

int OpenDescriptors();
int RunningThreads();

}  // namespace nettest
