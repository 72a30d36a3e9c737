/*
 * Feeds the memory readers text and folders of the tests' own making, so that each expected figure
 * follows from numbers written beside it. MemAvailableFrom is handed the text itself, while
 * CgroupRoomFrom gets a process's cgroup list and the folder to look under. Both answer
 * kUnknownMemory when they find no figure. Only the last test asks the running system.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/posix/MemoryInfo.h"

namespace {

namespace fs = std::filesystem;
using ostra::posix::CgroupRoomFrom;
using ostra::posix::kUnknownMemory;
using ostra::posix::MemAvailableFrom;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A folder standing in for /sys/fs/cgroup, removed at the end.
class CgroupTree : public ::testing::Test {
protected:
    // Two random numbers in the name keep test runs that go side by side out of each other's
    // folder. Nothing is on disk until the first Write.
    fs::path root =
        fs::temp_directory_path() / ("ostra-cgroup-" + std::to_string(std::random_device{}()) +
                                     "-" + std::to_string(std::random_device{}()));
    void Write(const std::string& relative, const std::string& text) {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on file before
        // CgroupRoomFrom reads it.
        std::ofstream(file) << text;
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST(Memory, MemAvailableInBytes) {
    EXPECT_EQ(MemAvailableFrom("MemTotal:  100 kB\nMemFree:   50 kB\nMemAvailable:  2048 kB\n"),
              2048u * 1024);
    EXPECT_EQ(MemAvailableFrom("MemTotal:  100 kB\n"), kUnknownMemory);
    EXPECT_EQ(MemAvailableFrom(""), kUnknownMemory);
}

// Room is limit less usage, taken at each level: a has 100 - 90 = 10 MiB, a/b has 500 - 20 = 480
// MiB and the root sets no limit. The smallest, 10 MiB, must win although it belongs to the
// parent.
TEST_F(CgroupTree, UnifiedHierarchyTakesTheTightestAncestor) {
    Write("memory.max", "max\n");
    Write("a/memory.max", std::to_string(100 * kMiB) + "\n");
    Write("a/memory.current", std::to_string(90 * kMiB) + "\n");
    Write("a/b/memory.max", std::to_string(500 * kMiB) + "\n");
    Write("a/b/memory.current", std::to_string(20 * kMiB) + "\n");
    EXPECT_EQ(CgroupRoomFrom("0::/a/b\n", root.string()), 10 * kMiB);
}

TEST_F(CgroupTree, UnlimitedOrMissingIsUnknown) {
    Write("a/memory.max", "max\n");
    Write("a/memory.current", "12345\n");
    EXPECT_EQ(CgroupRoomFrom("0::/a\n", root.string()), kUnknownMemory);
    EXPECT_EQ(CgroupRoomFrom("0::/nowhere\n", root.string()), kUnknownMemory);
    EXPECT_EQ(CgroupRoomFrom("", root.string()), kUnknownMemory);
}

// 1000 - 4000 in unsigned arithmetic would wrap to a huge figure, so the answer has to be held at
// zero.
TEST_F(CgroupTree, UsageAboveTheLimitLeavesNoRoom) {
    Write("a/memory.max", "1000\n");
    Write("a/memory.current", "4000\n");
    EXPECT_EQ(CgroupRoomFrom("0::/a\n", root.string()), 0u);
}

// The memory controller shares its line with cpu, and the empty unified line must not be taken
// instead. The root's limit is too large to matter, which leaves 64 - 16 = 48 MiB from the job.
TEST_F(CgroupTree, VersionOneMemoryController) {
    Write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    Write("memory/memory.usage_in_bytes", std::to_string(kMiB) + "\n");
    Write("memory/job/memory.limit_in_bytes", std::to_string(64 * kMiB) + "\n");
    Write("memory/job/memory.usage_in_bytes", std::to_string(16 * kMiB) + "\n");
    EXPECT_EQ(CgroupRoomFrom("5:devices:/\n4:cpu,memory:/job\n0::/\n", root.string()), 48 * kMiB);
}

TEST(Memory, ThisProcessHasSomeAndNoMoreThanTheSystem) {
    const std::uint64_t available = ostra::AvailableMemoryBytes();
    EXPECT_GT(available, 0u);
    std::ifstream meminfo("/proc/meminfo");
    std::string text((std::istreambuf_iterator<char>(meminfo)), std::istreambuf_iterator<char>());
    // MemAvailable moves while the test runs; allow for it.
    EXPECT_LE(available, MemAvailableFrom(text) + 64 * kMiB);
}

}  // namespace
