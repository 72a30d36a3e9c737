// The trace settings are changed while other threads trace; ThreadSanitizer watches.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

// Atomic because several tracing threads may be inside the handler at the same moment.
std::atomic<int> delivered{0};
void Count(int, char*) {
    ++delivered;
}

TEST(TraceThreads, SettingsChangeWhileOtherThreadsTrace) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> tracers;
    for (int i = 0; i < 3; ++i) {
        tracers.emplace_back([&] {
            char text[] = "[Client] detail";
            // Ends after 20000 rounds or as soon as the main thread has finished changing the
            // settings. The text buffer belongs to this thread, so the trace settings are what the
            // threads share in these calls.
            for (int n = 0; n < 20000 && !stop; ++n) {
                PalluxHelper::TraceMessage(4, text);
                WSASetLastError(10040);
                PalluxHelper::ProcessSocketError();
            }
        });
    }
    for (int n = 0; n < 2000; ++n) {
        // The verbosity runs through 0 to 4 while the handler alternates between Count and none.
        // At n = 4, for example, level 4 passes and is counted; at n = 9 it passes but there is no
        // handler.
        PalluxHelper::UserVerbosityLevel = n % 5;
        PalluxHelper::SetErrorMsgHandlerFunc(n % 2 == 0 ? &Count : nullptr);
    }
    stop = true;
    for (std::thread& t : tracers) {
        t.join();
    }
    PalluxHelper::SetErrorMsgHandlerFunc(nullptr);
    // Put back to the load-time value after all tracers have been joined, since other tests in the
    // same process may rely on it.
    PalluxHelper::UserVerbosityLevel = 2;
    // How many messages arrive depends on thread timing, so the number is only reported, not
    // checked.
    SUCCEED() << delivered.load() << " messages delivered";
}

TEST(TraceThreads, StartingTheLibraryFromSeveralThreadsStartsItOnce) {
    std::vector<std::thread> starters;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        starters.emplace_back([&] {
            unsigned long addresses[4];
            // The threads are not synchronised, so their first calls may overlap; each must find
            // at least one address and a started library. Failures are counted and checked on the
            // main thread after the joins.
            if (PalluxHelper::GetLocalIPAddresses(addresses, 4) < 1 ||
                PalluxHelper::InitializeWinsock() != 0) {
                ++failures;
            }
        });
    }
    for (std::thread& t : starters) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(PalluxHelper::UninitializeWinsock(), 0);
    // Exactly one start-up was made, so exactly one was released.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
