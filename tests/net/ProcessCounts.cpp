#include "net/ProcessCounts.h"

#include <filesystem>

namespace nettest {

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

}  // namespace nettest
