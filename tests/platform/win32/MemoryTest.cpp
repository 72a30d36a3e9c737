#include "platform/Memory.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(Memory, BoundByMemoryAndByTheAddressSpace) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    const std::uint64_t available = ostra::AvailableMemoryBytes();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, status.ullTotalPhys);
    EXPECT_LE(available, status.ullTotalVirtual);
    if (sizeof(void*) == 4) {
        // A 32-bit process never has more than 4 GiB of address space.
        EXPECT_LE(available, std::uint64_t{4} << 30);
    }
}

}  // namespace
