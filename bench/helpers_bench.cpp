// The helper calls that run per datagram or per frame.
#include <benchmark/benchmark.h>

#include "helpers/PalluxHelper.h"

namespace {

// Does no work of its own, so the time of a delivered trace holds no cost of a real handler.
void Ignore(int, char*) {}

// A level-4 trace with the default verbosity: what every datagram costs when nobody listens.
void TraceDropped(benchmark::State& state) {
    PalluxHelper::SetErrorMsgHandlerFunc(&Ignore);
    PalluxHelper::UserVerbosityLevel = 2;
    // An array rather than a pointer to the literal, since a string literal does not convert to
    // the char* that the handler type takes.
    char text[] = "[Client] Handling packet";
    for (auto _ : state) {
        PalluxHelper::TraceMessage(4, text);
    }
    PalluxHelper::SetErrorMsgHandlerFunc(nullptr);
}
BENCHMARK(TraceDropped);

void TraceDelivered(benchmark::State& state) {
    PalluxHelper::SetErrorMsgHandlerFunc(&Ignore);
    PalluxHelper::UserVerbosityLevel = 4;
    char text[] = "[Client] Handling packet";
    for (auto _ : state) {
        PalluxHelper::TraceMessage(4, text);
    }
    PalluxHelper::SetErrorMsgHandlerFunc(nullptr);
    // The verbosity is shared by the whole process, so it goes back to the 2 that TraceDropped
    // sets; left at 4, it would carry over into whatever runs next.
    PalluxHelper::UserVerbosityLevel = 2;
}
BENCHMARK(TraceDelivered);

void TimecodeText(benchmark::State& state) {
    char buffer[28];
    unsigned int timecode = 0x01020304u;
    for (auto _ : state) {
        // The post-increment gives each pass a new timecode, 0x01020304, then 0x01020305; being
        // unsigned, it wraps to 0 rather than overflowing.
        PalluxHelper::TimecodeStringify(timecode++, 0, buffer, sizeof buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(TimecodeText);

void AddressText(benchmark::State& state) {
    // Four groups of three digits and three dots: 15 characters, the longest a dotted IPv4 address
    // gets.
    char text[] = "192.168.200.250";
    unsigned long address = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PalluxHelper::IPAddress_StringToLong(text, &address));
    }
}
BENCHMARK(AddressText);

}  // namespace
