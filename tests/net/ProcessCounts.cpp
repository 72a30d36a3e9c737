#include "net/ProcessCounts.h"

#include <filesystem>

#include "win32/WindowsCounts.h"

namespace nettest {

#if defined(_WIN32)

// Windows has no /proc: the sockets the library answers for, and the system's thread list.
int OpenDescriptors() {
    return ostra::test::OpenSockets();
}
int RunningThreads() {
    return ostra::test::RunningThreads();
}

#else

namespace {

int Entries(const char* folder) {
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++n;
    }
    return n;
}

}  // namespace

int OpenDescriptors() {
    return Entries("/proc/self/fd");
}
int RunningThreads() {
    return Entries("/proc/self/task");
}

#endif

}  // namespace nettest
