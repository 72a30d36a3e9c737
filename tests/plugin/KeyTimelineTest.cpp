// Where the key pass puts stored frames in time: by their numbers, reordered frames at their
// own number's time, a restarted numbering one key step after the latest key, and the end of
// host time.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "plugin/KeyTimeline.h"

using namespace ostra::plugin;

namespace {

struct TimelineCase {
    const char* what;
    int keyInterval;
    std::vector<int> numbers;  // of the stored frames, in stored order
    std::vector<TimeTicks> times;
};

TEST(KeyTimeline, PlacesEveryStoredFrame) {
    const TimelineCase cases[] = {
        {"an unbroken stream, key 4", 4, {10, 14, 18}, {0, 192, 384}},
        {"frames lost on the way leave gaps", 4, {10, 14, 22}, {0, 192, 576}},
        {"a restart goes on one key step after the last key",
         4,
         {500, 504, 508, 1, 5},
         {0, 192, 384, 576, 768}},
        {"key 0 steps 48 ticks", 0, {140, 141, 142, 0, 1}, {0, 48, 96, 144, 192}},
        {"key 1 as key 0", 1, {140, 141, 142, 0, 1}, {0, 48, 96, 144, 192}},
        {"two restarts", 2, {300, 302, 200, 202, 0, 2}, {0, 96, 192, 288, 384, 480}},
        {"reordered frames keep their number's time", 0, {40, 42, 41, 43}, {0, 96, 48, 144}},
        {"a drop of 100 is reordering", 0, {300, 401, 301}, {0, 4848, 48}},
        {"a drop of 101 is a restart", 0, {300, 401, 300}, {0, 4848, 4896}},
        {"a restart follows the latest key, not the last frame's",
         0,
         {210, 212, 211, 0},
         {0, 96, 48, 144}},
        {"reordered ahead of the first frame", 0, {500, 499, 501}, {0, -48, 48}},
        // Decided by what follows, whatever the size of the drop.
        {"a restart after 4 frames, numbers seen come again in order",
         0,
         {0, 1, 2, 3, 0, 1, 2},
         {0, 48, 96, 144, 192, 240, 288}},
        {"a restart with a drop of 2, key 2", 2, {10, 12, 14, 12, 14}, {0, 96, 192, 288, 384}},
        {"a stray duplicate keeps its time", 0, {10, 11, 12, 11, 13}, {0, 48, 96, 48, 144}},
        {"a late frame far back fills its gap",
         0,
         {0, 2, 600, 602, 1, 604},
         {0, 96, 28800, 28896, 48, 28992}},
        {"a jump past host time goes on as after a restart",
         4,
         {0, 4, 2000000000, 2000000004},
         {0, 192, 384, 576}},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyTimeline timeline(c.keyInterval);
        std::vector<TimeTicks> times;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            TimeTicks t = -1;
            const int* following = i + 1 < c.numbers.size() ? &c.numbers[i + 1] : nullptr;
            ASSERT_TRUE(timeline.Next(c.numbers[i], following, &t)) << "frame " << c.numbers[i];
            times.push_back(t);
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(timeline.Earliest(), *std::min_element(times.begin(), times.end()));
        EXPECT_EQ(timeline.Latest(), *std::max_element(times.begin(), times.end()));
    }
}

TEST(KeyTimeline, StopsAtTheEndOfHostTime) {
    // The latest key one tick before the range's end would pass INT32_MAX: the next frame
    // still fits by its number, the one after it has no time left.
    KeyTimeline timeline(0);
    TimeTicks t = 0;
    ASSERT_TRUE(timeline.Next(0, &t));
    const int last = (INT32_MAX - 1) / 48;  // the last number whose time has a tick after it
    ASSERT_TRUE(timeline.Next(last, &t));
    EXPECT_EQ(t, last * 48);
    EXPECT_LE(t, INT32_MAX - 1);
    EXPECT_FALSE(timeline.Next(last + 1, &t));  // past the end by number and by restart
    EXPECT_FALSE(timeline.Next(0, &t));
    EXPECT_EQ(timeline.Latest(), last * 48);
}

}  // namespace
