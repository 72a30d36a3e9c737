/*
 * Shows that Set wakes waits on other threads, one waiter for each Set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Event.h"

namespace {

TEST(EventThreads, SetOnAnotherThreadWakesTheWaiter) {
    ostra::Event event;
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = event.Wait(10000); });
    event.Set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventThreads, EachSetReleasesOneOfTwoWaitersInTurn) {
    ostra::Event event;
    std::atomic<int> woken{0};
    auto wait = [&] {
        if (event.Wait(10000)) {
            ++woken;
        }
    };
    std::thread a(wait);
    std::thread b(wait);
    event.Set();
    // The first Set must be consumed before the second: sets are not counted, so two in a row
    // could release just one thread.
    while (woken.load() < 1) {
        std::this_thread::yield();
    }
    event.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

}  // namespace
