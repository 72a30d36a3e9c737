// pallux-listen: connects to a Pallux capture server through PalluxClient and prints what
// arrives. See --help.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientMessages.h"
#include "client/PalluxClient.h"
#include "tools/pallux-listen/FrameStats.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/ListenOptions.h"
#include "tools/take/TakeRecorder.h"

namespace {

using namespace palluxlisten;
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

void PrintLines(const std::vector<std::string>& lines, std::FILE* to = stdout) {
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), to);
        std::fputc('\n', to);
    }
    std::fflush(to);
}

// Until the first frame is delivered the client traces everything, so that a report can tell
// frames held for the ping reply apart from no frames at all; only the levels the user asked
// for are printed.
std::atomic<int> printedLevel{2};
std::atomic<long long> framesHeld{0};

// The client's messages, on whichever thread traces.
void OnMessage(int level, char* message) {
    if (level == 4 && std::strcmp(message, kTraceFrameHeld) == 0)
        ++framesHeld;
    if (level > printedLevel)
        return;
    const size_t length = std::strlen(message);
    const bool endsLine = length > 0 && message[length - 1] == '\n';
    std::fprintf(stderr, "pallux-listen: [%d] %s%s", level, message, endsLine ? "" : "\n");
}

// Shared between the data callback (a listener thread of the client) and main.
struct Listener {
    Listener(const ListenOptions& o, PalluxClient& c) : options(o), client(c), format(o.json) {}

    const ListenOptions& options;
    PalluxClient& client;
    ListenFormat format;
    Clock::time_point start = Clock::now();

    std::mutex mutex;
    FrameStats stats;
    Clock::time_point lastFrame;
    // Frames count from the moment the server's description and models are out.
    std::atomic<bool> ready{false};
    std::atomic<bool> enough{false};
};

double SecondsSince(Clock::time_point start, Clock::time_point now) {
    return std::chrono::duration<double>(now - start).count();
}

void OnFrame(sFrameOfMocapData* frame, void* user) {
    Listener& l = *static_cast<Listener*>(user);
    if (!l.ready)
        return;
    char timecode[32];
    l.client.TimecodeStringify(frame->timecode, frame->timecodeSubframe, timecode, sizeof timecode);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.enough)
        return;
    l.stats.Add(frame->frameNumber, SecondsSince(l.start, now));
    l.lastFrame = now;
    PrintLines({l.format.Frame(*frame, timecode)});
    if (l.options.frames > 0 && l.stats.Received() >= l.options.frames)
        l.enough = true;
}

bool Connected(PalluxClient& client, sServerDescription& server) {
    std::memset(&server, 0, sizeof server);
    return client.GetServerDescription(&server) == 0 && server.connected == 1;
}

}  // namespace

int main(int argc, char** argv) {
    ListenOptions options;
    std::string error;
    switch (ParseListenOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case ParseResult::Help:
            std::fputs(ListenUsage().c_str(), stdout);
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "pallux-listen: %s\n", error.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }

    // The take is created first: a name that cannot be used stops the program before it
    // connects.
    plxtake::TakeRecorder recorder;
    if (!options.record.empty() && !recorder.Start(options.record, error)) {
        std::fprintf(stderr, "pallux-listen: %s\n", error.c_str());
        return 2;
    }

    PalluxClient client(options.unicast ? 1 : 0);
    if (!options.record.empty())
        client.SetRawCallback(plxtake::TakeRecorder::Tap, &recorder);
    printedLevel = options.verbosity;
    client.SetVerbosityLevel(options.verbosity > 4 ? options.verbosity : 4);
    client.SetMessageCallback(OnMessage);
    Listener listener(options, client);
    client.SetDataCallback(OnFrame, &listener);
    if (!options.unicast)
        client.SetMulticastAddress(options.multicastAddress.c_str());

    // Empty texts are filled in by the client with the addresses it chose.
    char local[16];
    char server[16];
    std::snprintf(local, sizeof local, "%s", options.local.c_str());
    std::snprintf(server, sizeof server, "%s", options.server.c_str());
    const int started = client.Initialize(local, server, options.commandPort, options.dataPort);
    if (started != 0) {
        std::fprintf(stderr, "pallux-listen: the client could not start (result %d)%s\n", started,
                     options.verbosity < 3 ? "; --verbosity 3 tells why" : "");
        if (!options.record.empty()) {
            // Nothing can have reached it: the name stays free for the next attempt.
            recorder.Stop(error);
            std::remove(options.record.c_str());
        }
        return 1;
    }
    const std::string endpoint = std::string(server) + ":" + std::to_string(options.commandPort);
    const std::string group =
        options.unicast ? "" : options.multicastAddress + ":" + std::to_string(options.dataPort);
    if (!options.json) {
        std::printf("pallux-listen: %s from %s to %s%s\n",
                    options.unicast ? "unicast" : "multicast", local, endpoint.c_str(),
                    options.unicast ? "" : (", group " + group).c_str());
    }
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    // The server answers the ping within moments if it is there.
    sServerDescription description;
    const Clock::time_point askedAt = Clock::now();
    while (!Connected(client, description) && !interrupted &&
           SecondsSince(askedAt, Clock::now()) < 1.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (description.connected)
        PrintLines({listener.format.Server(description)});
    sDataDescriptions* models = nullptr;
    const int modelCount = description.connected ? client.GetDataDescriptions(&models) : 0;
    if (description.connected)
        PrintLines(listener.format.Models(models));
    listener.start = Clock::now();
    listener.ready = true;

    int status = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (interrupted || listener.enough)
            break;
        std::lock_guard<std::mutex> lock(listener.mutex);
        const Clock::time_point now = Clock::now();
        if (listener.stats.Received() == 0) {
            if (SecondsSince(listener.start, now) < options.timeout)
                continue;
            Connected(client, description);
            TimeoutReport report{options.timeout, description.hostApp[0] != '\0',
                                 description,     models != nullptr ? modelCount : -1,
                                 group,           local,
                                 endpoint,        framesHeld};
            PrintLines(listener.format.Timeout(report), options.json ? stdout : stderr);
            status = 1;
            break;
        }
        client.SetVerbosityLevel(options.verbosity);  // frames are delivered
        // The stream has stopped.
        if (SecondsSince(listener.lastFrame, now) >= options.timeout)
            break;
    }
    client.Uninitialize();
    std::lock_guard<std::mutex> lock(listener.mutex);
    listener.enough = true;
    if (listener.stats.Received() > 0)
        PrintLines({listener.format.Summary(listener.stats)});
    if (!options.record.empty()) {
        // The client has stopped: nothing reaches the recorder any more.
        const bool written = recorder.Stop(error);
        PrintLines({listener.format.Take(options.record, recorder.Counts())});
        if (!written) {
            std::fprintf(stderr, "pallux-listen: %s\n", error.c_str());
            return 3;
        }
        if (recorder.Counts().lost > 0) {
            std::fprintf(stderr,
                         "pallux-listen: the take misses datagrams: the disk fell behind\n");
            return 3;
        }
    }
    return status;
}
