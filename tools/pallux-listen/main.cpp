// pallux-listen: connects to a Pallux capture server through PalluxClient and prints what
// arrives. See --help.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientMessages.h"
#include "client/PalluxClient.h"
#include "tools/pallux-listen/FrameSize.h"
#include "tools/pallux-listen/FrameStats.h"
#include "tools/pallux-listen/IdleWait.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/ListenOptions.h"
#include "tools/pallux-listen/SocketHealth.h"
#include "tools/take/TakeRecorder.h"

namespace {

using namespace ostra::listen;
using Clock = std::chrono::steady_clock;

void PrintLines(const std::vector<std::string>& lines, std::FILE* to = stdout) {
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), to);
        std::fputc('\n', to);
    }
    std::fflush(to);
}

// The client traces everything, so that the frames it holds back for a ping reply are counted
// (a report tells them apart from no frames at all, the summary from frames lost on the way);
// only the levels the user asked for are printed.
std::atomic<int> printedLevel{2};
std::atomic<long long> framesHeld{0};
// The frames it dropped for other reasons: each kind is told by a trace of its own.
std::atomic<long long> framesStray{0};
std::atomic<long long> framesOtherStream{0};
std::atomic<long long> framesUnreadable{0};
// What the client told of the stream: numberings started again, second streams heard.
std::atomic<long long> numberingRestarts{0};
std::atomic<long long> restartsWithdrawn{0};
std::atomic<long long> secondStreams{0};

// The client's messages, on whichever thread traces.
void OnMessage(int level, char* message) {
    if (level == 4) {
        using namespace ostra::client;
        if (std::strcmp(message, kTraceFrameHeld) == 0)
            ++framesHeld;
        else if (std::strcmp(message, kTraceFrameStray) == 0)
            ++framesStray;
        else if (std::strcmp(message, kTraceOtherStreamFrame) == 0)
            ++framesOtherStream;
        else if (std::strcmp(message, kTraceFrameUnreadable) == 0 ||
                 std::strcmp(message, kTraceRuntDatagram) == 0)
            ++framesUnreadable;
    }
    if (level == 2 && std::strncmp(message, ostra::client::kTraceNumberingRestarted,
                                   sizeof ostra::client::kTraceNumberingRestarted - 1) == 0)
        ++numberingRestarts;
    if (level == 2 && std::strncmp(message, ostra::client::kTraceRestartWithdrawn,
                                   sizeof ostra::client::kTraceRestartWithdrawn - 1) == 0)
        ++restartsWithdrawn;
    if (level == 1 && std::strncmp(message, ostra::client::kTraceSecondStream,
                                   sizeof ostra::client::kTraceSecondStream - 1) == 0)
        ++secondStreams;
    if (level > printedLevel)
        return;
    const size_t length = std::strlen(message);
    const bool endsLine = length > 0 && message[length - 1] == '\n';
    std::fprintf(stderr, "pallux-listen: [%d] %s%s", level, message, endsLine ? "" : "\n");
}

// The client's counts of what it did not deliver, as they stand.
struct DropCounts {
    long long held = 0;
    FrameStats::Dropped dropped;
};

DropCounts ReadDrops() {
    DropCounts c;
    c.held = framesHeld;
    c.dropped.stray = framesStray;
    c.dropped.otherStream = framesOtherStream;
    c.dropped.unreadable = framesUnreadable;
    return c;
}

DropCounts Since(const DropCounts& now, const DropCounts& then) {
    DropCounts c;
    c.held = now.held - then.held;
    c.dropped.stray = now.dropped.stray - then.dropped.stray;
    c.dropped.otherStream = now.dropped.otherStream - then.dropped.otherStream;
    c.dropped.unreadable = now.dropped.unreadable - then.dropped.unreadable;
    return c;
}

// Shared between the data callback (a listener thread of the client) and main.
struct Listener {
    Listener(const ListenOptions& o, PalluxClient& c, IdleWait& w)
        : options(o), client(c), format(o.json), wait(w) {}

    const ListenOptions& options;
    PalluxClient& client;
    ListenFormat format;
    IdleWait& wait;  // woken when the frames wanted are in
    // The system's UDP counters when the client's sockets opened: what they count since
    // tells the kinds of the sockets' drops apart.
    UdpErrors errorsSince;
    Clock::time_point start = Clock::now();

    std::mutex mutex;
    FrameStats stats;
    Clock::time_point lastFrame;
    double intervalGap = 0.0;       // the largest gap since the last --stats line
    long long restartsTold = 0;     // the client's restart traces taken into the stats
    long long withdrawalsTold = 0;  // ... and its traces withdrawing one
    // The server's protocol version, for the frames' size on the wire.
    std::atomic<int> major{0}, minor{0};
    // Frames count from the moment the server's description and models are out.
    std::atomic<bool> ready{false};
    std::atomic<bool> enough{false};
    std::atomic<bool> senseKnown{false};
    // The client's counts when the first frame was counted and when the last one was: the
    // summary's are those of the stretch its frames span, as its missing ones are. Under
    // mutex.
    DropCounts dropsAtFirst;
    DropCounts dropsAtLast;
};

// What the client dropped since the first frame counted (since `before` while none is); up
// to the last frame counted for the summary (`toLast`).
void SetDrops(Listener& l, const DropCounts& before, bool toLast) {
    const bool any = l.stats.Received() > 0;
    const DropCounts counts =
        Since(any && toLast ? l.dropsAtLast : ReadDrops(), any ? l.dropsAtFirst : before);
    l.stats.SetHeld(counts.held);
    l.stats.SetDropped(counts.dropped);
}

double SecondsSince(Clock::time_point start, Clock::time_point now) {
    return std::chrono::duration<double>(now - start).count();
}

void OnFrame(sFrameOfMocapData* frame, void* user) {
    Listener& l = *static_cast<Listener*>(user);
    if (!l.ready)
        return;
    char timecode[32];
    if (!l.options.quiet)
        l.client.TimecodeStringify(frame->timecode, frame->timecodeSubframe, timecode,
                                   sizeof timecode);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.enough)
        return;
    if (l.stats.Received() > 0)
        l.intervalGap = std::max(l.intervalGap, SecondsSince(l.lastFrame, now));
    // The client traces a restart on this thread before the new numbering's first frame.
    const long long restarts = numberingRestarts;
    if (restarts != l.restartsTold) {
        l.restartsTold = restarts;
        if (l.stats.Received() > 0)
            l.stats.NewNumbering();
    }
    const long long withdrawn = restartsWithdrawn;
    if (withdrawn != l.withdrawalsTold) {
        l.withdrawalsTold = withdrawn;
        l.stats.NoNewNumbering();
    }
    l.stats.SetSecondStreams(secondStreams);
    // The client traces a dropped frame on this thread before the next frame reaches us: what
    // it dropped before this one lies before the stretch the summary accounts for.
    l.dropsAtLast = ReadDrops();
    if (l.stats.Received() == 0)
        l.dropsAtFirst = l.dropsAtLast;
    l.stats.Add(frame->frameNumber, SecondsSince(l.start, now),
                FrameWireBytes(*frame, l.major, l.minor));
    l.lastFrame = now;
    if (!l.options.quiet)
        PrintLines({l.format.Frame(*frame, timecode)});
    if (l.options.frames > 0 && l.stats.Received() >= l.options.frames) {
        l.enough = true;
        l.wait.Wake();
    }
    // Until the client knows the rotation sense, each frame may bring it: the main thread
    // is woken to say it.
    if (!l.senseKnown) {
        sRotationSenseReport sense{};
        if (l.client.GetRotationSense(&sense) == 0 && sense.sense != PalluxRotationSenseUnknown) {
            l.senseKnown = true;
            l.wait.Wake();
        }
    }
}

// The system's view of the client's sockets, their drops told apart by kind.
SocketHealth Health(const Listener& l) {
    SocketHealth health = ReadSocketHealth();
    SplitDrops(health, l.errorsSince, ReadUdpErrors());
    return health;
}

Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

bool Connected(PalluxClient& client, sServerDescription& server) {
    std::memset(&server, 0, sizeof server);
    return client.GetServerDescription(&server) == 0 && server.connected == 1;
}

void LearnVersion(Listener& l, const sServerDescription& server) {
    l.major = server.protocolVer[0];
    l.minor = server.protocolVer[1];
}

// The addresses Initialize chooses from when it is given no local address, in its order.
int ListInterfaces(const ListenFormat& format) {
    unsigned long addresses[10];
    const int found = PalluxHelper::GetLocalIPAddresses(addresses, 10);
    std::vector<std::string> texts;
    for (int i = 0; i < found; ++i) {
        char text[16];
        PalluxHelper::IPAddress_LongToString(addresses[i], text);
        texts.push_back(text);
    }
    PrintLines(format.Interfaces(texts));
    return texts.empty() ? 1 : 0;
}

// The counts so far, and the stream since the last line (a silence still going on counts
// as a gap).
struct StatsClock {
    Clock::time_point at;
    int64_t received = 0;
    int64_t bytes = 0;
};

std::string StatsLine(Listener& l, StatsClock& previous, Clock::time_point now) {
    const double seconds = SecondsSince(previous.at, now);
    double gap = l.intervalGap;
    if (l.stats.Received() > 0)
        gap = std::max(gap, SecondsSince(std::max(l.lastFrame, previous.at), now));
    else
        gap = seconds;
    StatsReport report{
        seconds > 0 ? static_cast<double>(l.stats.Received() - previous.received) / seconds : 0.0,
        seconds > 0 ? static_cast<double>(l.stats.Bytes() - previous.bytes) / seconds : 0.0, gap,
        &l.stats, Health(l)};
    previous = {now, l.stats.Received(), l.stats.Bytes()};
    l.intervalGap = 0.0;
    return l.format.Stats(report);
}

void CountFrame(sFrameOfMocapData*, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

// A server that answers but sends no frame in this mode may stream in the other one: a
// second client asks that way for a moment. "unicast" or "multicast" when frames came, ""
// when they did not either (a server that simply sends nothing).
std::string ModeFramesCameIn(const ListenOptions& options, const char* local, const char* server,
                             double seconds, const IdleWait& wait) {
    const bool unicast = !options.unicast;
    PalluxClient other(unicast ? 1 : 0);
    std::atomic<int> frames{0};
    other.SetDataCallback(CountFrame, &frames);
    if (!unicast)
        other.SetMulticastAddress(options.multicastAddress.c_str());
    char localText[16];
    char serverText[16];
    std::snprintf(localText, sizeof localText, "%s", local);
    std::snprintf(serverText, sizeof serverText, "%s", server);
    if (other.Initialize(localText, serverText, options.commandPort, options.dataPort) != 0)
        return "";
    const Clock::time_point start = Clock::now();
    while (frames == 0 && !wait.Interrupted() && SecondsSince(start, Clock::now()) < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.Uninitialize();
    return frames > 0 ? (unicast ? "unicast" : "multicast") : "";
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

    if (options.listInterfaces)
        return ListInterfaces(ListenFormat(options.json));
    // Before any thread starts, so that the signals come to the wait alone.
    IdleWait wait;

    // The take is created first: a name that cannot be used stops the program before it
    // connects.
    ostra::take::TakeRecorder recorder;
    if (!options.record.empty() && !recorder.Start(options.record, error)) {
        std::fprintf(stderr, "pallux-listen: %s\n", error.c_str());
        return 2;
    }

    PalluxClient client(options.unicast ? 1 : 0);
    if (!options.record.empty())
        client.SetRawCallback(ostra::take::TakeRecorder::Tap, &recorder);
    printedLevel = options.verbosity;
    client.SetVerbosityLevel(options.verbosity > 4 ? options.verbosity : 4);
    client.SetMessageCallback(OnMessage);
    Listener listener(options, client, wait);
    client.SetDataCallback(OnFrame, &listener);
    client.SetLengthUnit(options.millimetresPerUnit);
    if (!options.unicast)
        client.SetMulticastAddress(options.multicastAddress.c_str());

    // Empty texts are filled in by the client with the addresses it chose.
    char local[16];
    char server[16];
    std::snprintf(local, sizeof local, "%s", options.local.c_str());
    std::snprintf(server, sizeof server, "%s", options.server.c_str());
    listener.errorsSince = ReadUdpErrors();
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
    if (!options.json && !options.quiet) {
        std::printf("pallux-listen: %s from %s to %s%s\n",
                    options.unicast ? "unicast" : "multicast", local, endpoint.c_str(),
                    options.unicast ? "" : (", group " + group).c_str());
    }
    // The server answers the ping within moments if it is there. Its stream alone marks it
    // connected too, but only the ping reply gives the name and protocol version that the
    // frames and the model definitions wait for; a server heard only through its stream is
    // taken as it is once the wait is over.
    sServerDescription description;
    const Clock::time_point askedAt = Clock::now();
    while (!(Connected(client, description) && description.hostApp[0] != '\0') &&
           !wait.Interrupted() && SecondsSince(askedAt, Clock::now()) < 1.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (description.connected) {
        if (!options.quiet)
            PrintLines({listener.format.Server(description)});
        LearnVersion(listener, description);
    }
    sDataDescriptions* models = nullptr;
    const int modelCount = description.connected ? client.GetDataDescriptions(&models) : 0;
    if (description.connected && !options.quiet)
        PrintLines(listener.format.Models(models));
    const std::string advice = listener.format.BufferAdvice(ReadSocketHealth());
    if (!advice.empty() && !options.quiet)
        PrintLines({advice});
    listener.start = Clock::now();
    StatsClock statsClock{listener.start};
    const DropCounts dropsBefore = ReadDrops();
    listener.ready = true;

    int status = 0;
    bool senseSaid = false;
    for (;;) {
        if (wait.Interrupted() || listener.enough)
            break;
        sRotationSenseReport sense{};
        if (!senseSaid && !options.json && !options.quiet && client.GetRotationSense(&sense) == 0 &&
            sense.sense != PalluxRotationSenseUnknown) {
            senseSaid = true;
            PrintLines({listener.format.RotationSense(sense)});
        }
        if (options.stats > 0 && SecondsSince(statsClock.at, Clock::now()) >= options.stats) {
            if (Connected(client, description))
                LearnVersion(listener, description);
            std::lock_guard<std::mutex> lock(listener.mutex);
            SetDrops(listener, dropsBefore, false);
            listener.stats.SetSecondStreams(secondStreams);
            PrintLines({StatsLine(listener, statsClock, Clock::now())});
        }
        Clock::time_point next;
        {
            std::lock_guard<std::mutex> lock(listener.mutex);
            const Clock::time_point now = Clock::now();
            if (listener.stats.Received() == 0) {
                if (SecondsSince(listener.start, now) >= options.timeout)
                    break;
                next = listener.start + Seconds(options.timeout);
            } else {
                // The stream has stopped.
                if (SecondsSince(listener.lastFrame, now) >= options.timeout)
                    break;
                next = listener.lastFrame + Seconds(options.timeout);
            }
        }
        if (options.stats > 0)
            next = std::min(next, statsClock.at + Seconds(options.stats));
        // Frames move the stream's deadline on without waking this thread: it wakes at the
        // old one, finds the new one and waits again. A frame wakes it only when it is the
        // last one wanted or brings the rotation sense.
        wait.WaitUntil(next);
    }
    const bool interrupted = wait.Interrupted();
    bool none;
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        none = listener.stats.Received() == 0;
        if (none)
            listener.enough = true;  // a frame now would come after the report
    }
    if (none) {
        // Timed out or interrupted before any frame: what was heard, and exit status 1.
        const double waited = SecondsSince(listener.start, Clock::now());
        Connected(client, description);
        TimeoutReport report{interrupted ? waited : options.timeout,
                             description.hostApp[0] != '\0',
                             description,
                             models != nullptr ? modelCount : -1,
                             group,
                             local,
                             endpoint,
                             framesHeld};
        report.interrupted = interrupted;
        if (report.pingReply && report.framesHeld == 0 && !interrupted)
            report.serverMode = ModeFramesCameIn(
                options, local, server, std::min(std::max(options.timeout, 1.0), 3.0), wait);
        PrintLines(listener.format.Timeout(report), options.json ? stdout : stderr);
        status = 1;
    }
    // Read while the client's sockets are still open.
    const SocketHealth health = Health(listener);
    client.Uninitialize();
    sRotationSenseReport sense{};
    client.GetRotationSense(&sense);
    std::lock_guard<std::mutex> lock(listener.mutex);
    listener.enough = true;
    SetDrops(listener, dropsBefore, true);
    listener.stats.SetSecondStreams(secondStreams);
    if (listener.stats.Received() > 0) {
        // A sense learnt in the last moments, or none at all, is said before the summary.
        if (!senseSaid && !options.json && !options.quiet)
            PrintLines({listener.format.RotationSense(sense)});
        PrintLines({listener.format.Summary(listener.stats, health, &sense)});
    }
    if (!options.record.empty()) {
        // The client has stopped: nothing reaches the recorder any more. A take without a
        // frame would only be refused by pallux-sim --replay and keep the name taken.
        const bool written = recorder.Stop(error);
        if (recorder.Counts().datagrams == 0)
            std::remove(options.record.c_str());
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
