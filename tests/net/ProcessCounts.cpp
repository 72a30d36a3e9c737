#include "net/ProcessCounts.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
// windows.h first: psapi.h builds on it.
#include <psapi.h>
#else
#include <unistd.h>
#endif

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
long long HeldMemoryBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long long>(counters.PagefileUsage);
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
long long HeldMemoryBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    long long pages = 0;
    long long resident = -1;
    if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

#endif

}  // namespace nettest
