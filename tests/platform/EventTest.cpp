/*
 * Checks on a single thread that an event is one flag, not a counter: a successful wait consumes
 * it, and short timeouts keep a clear event from blocking.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

namespace {

TEST(Event, StartsClearUnlessAskedAndTimesOut) {
    ostra::Event clear;
    EXPECT_FALSE(clear.Wait(0));
    EXPECT_FALSE(clear.Wait(20));
    ostra::Event set(true);
    EXPECT_TRUE(set.Wait(0));
}

TEST(Event, WaitThatSucceedsClearsTheEvent) {
    ostra::Event event;
    event.Set();
    event.Set();  // not counted: one wait consumes it
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ResetClearsAPendingSignal) {
    ostra::Event event;
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

}  // namespace
