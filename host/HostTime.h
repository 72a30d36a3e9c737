// Host time and time ranges.
#pragma once

#include <cstdint>

// Host time in ticks. One second is 4800 ticks, so one streamed frame at 100 per second is 48.
typedef int32_t TimeTicks;

constexpr TimeTicks kTicksPerSecond = 4800;

// A closed range of host time, used for the animation range and for validity intervals.
struct TimeRange {
    TimeTicks start;
    TimeTicks end;
};
