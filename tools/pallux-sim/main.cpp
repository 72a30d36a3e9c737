// pallux-sim: a capture server speaking the Pallux protocol. See --help.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pallux-sim/SimServer.h"

namespace {

// The handler and main share only this flag. A volatile sig_atomic_t is a type the language lets a
// signal handler store to; the loop in main polls it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Flushes after each line, because a stdout that leads to a pipe or a file is usually buffered and
// would show the log late.
void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostra::sim;
    std::vector<std::string> args(argv + 1, argv + argc);
    SimOptions options;
    std::string error;
    // Exit status: 0 for help and for a finished run, 2 for options that cannot be used, 1 for a
    // server that did not start.
    switch (ParseSimOptions(args, options, error)) {
        case ParseResult::Help:
            std::fputs(SimUsage().c_str(), stdout);
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "pallux-sim: %s\n", error.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    if (!ValidateSimOptions(options, error)) {
        std::fprintf(stderr, "pallux-sim: %s\n", error.c_str());
        return 2;
    }

    SimServer server(options);
    server.SetLogSink(PrintLine);
    if (!server.Start()) {
        std::fprintf(stderr, "pallux-sim: %s\n", server.Error().c_str());
        return 1;
    }
    // Installed only once Start has succeeded; until then the default action of either signal ends
    // the process.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // Two ways out, Wait returning true or the flag found set after a Wait that returned false;
    // both go on to Stop and the summary.
    while (!server.Wait(0.1)) {
        if (interrupted) {
            break;
        }
    }
    server.Stop();

    // Read after Stop, so the summary comes at the end of the run.
    SimCounters c = server.Counters();
    if (!options.quiet) {
        std::printf(
            "done: %llu frames made, %llu sent, %llu dropped, %llu duplicated, %llu reordered, "
            "%llu malformed; %llu pings, %llu requests answered; %llu restarts\n",
            static_cast<unsigned long long>(c.framesGenerated),
            static_cast<unsigned long long>(c.framesSent),
            static_cast<unsigned long long>(c.framesDropped),
            static_cast<unsigned long long>(c.framesDuplicated),
            static_cast<unsigned long long>(c.framesReordered),
            static_cast<unsigned long long>(c.malformedSent),
            static_cast<unsigned long long>(c.pingsReceived),
            static_cast<unsigned long long>(c.requestsAnswered),
            static_cast<unsigned long long>(c.restarts));
    }
    return 0;
}
