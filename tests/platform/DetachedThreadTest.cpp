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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!captured.expired() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(captured.expired());
}

TEST(DetachedThread, ABodyThatThrowsEndsOnlyItsThread) {
    auto done = std::make_shared<ostra::Event>();
    ASSERT_TRUE(ostra::StartDetachedThread([done] {
        done->Set();
        throw 1;
    }));
    EXPECT_TRUE(done->Wait(5000));
    // The process goes on: a second thread still starts and runs.
    auto again = std::make_shared<ostra::Event>();
    ASSERT_TRUE(ostra::StartDetachedThread([again] { again->Set(); }));
    EXPECT_TRUE(again->Wait(5000));
}

}  // namespace
