// Posting to the user-interface thread from another thread: order, a full queue, and no
// allocation on the posting side.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test is nested because a compiler without __has_feature could not parse the call on
// the outer line.
#define OSTRA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Same value as above, so a compiler that passes both tests makes a legal, identical redefinition.
#define OSTRA_SANITIZED 1
#endif

// Allocations made on a thread while it counts them.
namespace {
// One flag per thread, so allocations by the test's main thread or the framework are not counted.
thread_local bool t_counting = false;
// Atomic because the posting thread adds to it and the main thread reads it.
std::atomic<int> g_allocations{0};
// Runs inside the allocator, so it must not allocate itself.
void Count() {
    if (t_counting) {
        g_allocations.fetch_add(1);
    }
}
}  // namespace

#if defined(OSTRA_SANITIZED)
#include <sanitizer/allocator_interface.h>
namespace {
void MallocHook(const volatile void*, std::size_t) {
    Count();
}
// Does nothing, but the hooks are installed as a pair.
void FreeHook(const volatile void*) {}
// Installed during static initialization, before any test runs. The result is 0 on failure, which
// OSTRA_COUNTER_READY turns into a failed assertion.
const int kHooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
#define OSTRA_COUNTER_READY (kHooked != 0)
#else
// The replaced operator new below takes effect at link time and needs no set-up that could fail.
#define OSTRA_COUNTER_READY true
#endif
#if !defined(OSTRA_SANITIZED)
// gcc takes a replaced operator delete's free for a mismatch with the new-expression.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Counts, then allocates with malloc. A size of 0 becomes 1, because malloc(0) may return null
// while operator new must return a usable pointer or throw. The default array form calls this one,
// so it is counted too.
void* operator new(std::size_t size) {
    Count();
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may choose the sized form, so it has to match malloc as well.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

const char kScript[] = "1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n";

// Filled by Receiver while the main thread dispatches, so it needs no lock.
std::vector<WPARAM> g_received;

// Keeps the wParam of each WM_APP message and returns FALSE, leaving every message to default
// handling.
INT_PTR CALLBACK Receiver(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_APP) {
        g_received.push_back(wParam);
    }
    return FALSE;
}

class PostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostra::standin::Reset();
        g_received.clear();
        dialog = ostra::standin::CreateDialogFromScript(kScript, MAKEINTRESOURCEA(1), nullptr,
                                                        Receiver, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override { ostra::standin::Reset(); }

    HWND dialog = nullptr;
};

TEST_F(PostingTest, MessagesFromAnotherThreadArriveInOrderAndWakeTheLoop) {
    constexpr int kCount = 2000;
    std::thread poster([this] {
        for (int i = 0; i < kCount; ++i) {
            // Retries the same value until it is accepted, so a full queue delays the sequence but
            // leaves no gap in it.
            while (!PostMessageA(dialog, WM_APP, static_cast<WPARAM>(i), 0)) {
                std::this_thread::yield();  // the loop is behind: the queue is full
            }
        }
    });
    MSG m;
    // The count is tested before GetMessageA, which would otherwise block for good once the last
    // message had been taken.
    while (g_received.size() < static_cast<std::size_t>(kCount) &&
           GetMessageA(&m, nullptr, 0, 0) > 0) {
        DispatchMessageA(&m);
    }
    poster.join();
    ASSERT_EQ(g_received.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(g_received[static_cast<std::size_t>(i)], static_cast<WPARAM>(i));
    }
}

TEST_F(PostingTest, AFullQueueRefusesWithoutAllocating) {
    constexpr std::size_t kCapacity = ostra::standin::kPostedQueueCapacity;
    // A counter that was not installed would read 0 and make the test pass for nothing.
    ASSERT_TRUE(OSTRA_COUNTER_READY);
    int accepted = 0;
    int refused = 0;
    int probe = 0;
    std::thread poster([&] {
        // The counter sees an allocation on this thread...
        t_counting = true;
        // The volatile pointer keeps the compiler from removing the new and delete as a pair
        // without effect.
        int* volatile p = new int(1);
        delete p;
        // Reads the count and sets it back to 0, so the final check covers the posting loop alone.
        probe = g_allocations.exchange(0);
        // ...and none while posting.
        for (std::size_t i = 0; i < kCapacity + 5; ++i) {
            if (PostMessageA(dialog, WM_APP, i, 0)) {
                ++accepted;
            } else {
                ++refused;
            }
        }
        // Switched off before the thread ends, so its clean-up is not counted.
        t_counting = false;
    });
    poster.join();
    // Proves that the counter works; without it the 0 expected below would say nothing.
    ASSERT_GE(probe, 1);
    EXPECT_EQ(accepted, static_cast<int>(kCapacity));
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(ostra::standin::PostedCount(), kCapacity);

    EXPECT_EQ(ostra::standin::PumpMessages(), static_cast<int>(kCapacity));
    EXPECT_EQ(g_received.size(), kCapacity);
    // The accepted values run from 0 to kCapacity - 1, so the newest messages were refused and no
    // older one was overwritten.
    EXPECT_EQ(g_received.back(), kCapacity - 1);
    // Once drained, the queue accepts messages again.
    EXPECT_TRUE(PostMessageA(dialog, WM_APP, 0, 0));
}

TEST_F(PostingTest, PostingToAWindowThatIsGoneFails) {
    DestroyWindow(dialog);
    // Starts as true so that only a refused post can make the test pass.
    bool posted = true;
    std::thread poster([&] { posted = PostMessageA(dialog, WM_APP, 0, 0) != FALSE; });
    poster.join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(ostra::standin::PostedCount(), 0u);
}

}  // namespace
