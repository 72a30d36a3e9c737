#include "net/ProcessCounts.h"

#include <chrono>
#include <filesystem>
#include <thread>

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

// Other threads of the process open descriptors for a moment now and then (the sanitizers'
// runtime reads /proc when a thread starts), so a count is taken once two readings a few
// milliseconds apart agree.
int OpenDescriptors() {
    int last = Entries("/proc/self/fd");
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = Entries("/proc/self/fd");
        if (now == last)
            return now;
        last = now;
    }
    return last;
}
int RunningThreads() {
    return Entries("/proc/self/task");
}

#endif

}  // namespace nettest
