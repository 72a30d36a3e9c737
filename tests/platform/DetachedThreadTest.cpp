// Detached threads run their work to the end on their own and let go of what it captured.
// (That they hold the module while they run is shown where a module is loaded and unloaded:
// tests/client/SilentNameServerTest.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/DetachedThread.h"
#include "platform/Event.h"

namespace {

// Waits, a bounded while, for the last owner of what `captured` points to to let it go.
bool Released(const std::weak_ptr<ostra::Event>& captured) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!captured.expired() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return captured.expired();
}

TEST(DetachedThread, RunsItsBodyOnAnotherThreadAndReleasesWhatItCaptured) {
    auto started = std::make_shared<ostra::Event>();
    auto finish = std::make_shared<ostra::Event>();
    std::thread::id ranOn;
    std::weak_ptr<ostra::Event> captured = finish;
    ASSERT_TRUE(ostra::StartDetachedThread([started, finish, &ranOn] {
        ranOn = std::this_thread::get_id();
        started->Set();
        finish->Wait(5000);
    }));
    // The caller does not wait for the body.
    ASSERT_TRUE(started->Wait(5000));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    finish->Set();
    finish.reset();
    // The body's captures go when it has ended, on the thread itself.
    EXPECT_TRUE(Released(captured));
}

TEST(DetachedThread, ABodyThatThrowsEndsOnlyItsThread) {
    auto thrown = std::make_shared<ostra::Event>();
    std::weak_ptr<ostra::Event> captured = thrown;
    ASSERT_TRUE(ostra::StartDetachedThread([thrown] {
        thrown->Set();
        throw 1;
    }));
    EXPECT_TRUE(thrown->Wait(5000));
    thrown.reset();
    // Caught on its thread, which then lets go of the body. (Ending the test sooner would end
    // the process while the thread still threw.)
    EXPECT_TRUE(Released(captured));
    // The process goes on: a second thread still starts and runs.
    auto again = std::make_shared<ostra::Event>();
    ASSERT_TRUE(ostra::StartDetachedThread([again] { again->Set(); }));
    EXPECT_TRUE(again->Wait(5000));
}

}  // namespace
