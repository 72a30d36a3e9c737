// A frame queue whose readers receive the multicast stream themselves
// (PalluxClient_ReceiveInReader) against the simulator: frames handled on the reader's own
// thread, every frame once, the listener taking over for a reader that is away, and every way
// a wait ends (time-out, close, stop, destroy) for a reader inside the receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "client/PalluxC.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::client {
namespace {

using ostra::sim::App;
using Clock = std::chrono::steady_clock;

struct Server {
    const char* name;
    App app;
};
const Server kServers[] = {{"Halden", App::Halden}, {"Ostra", App::Ostra}};

void PrintTo(const Server& server, std::ostream* out) {
    *out << server.name;
}

// A stream of `skeletons` (one: some 2 kB a datagram, 30: some 50 kB).
std::unique_ptr<ostra::sim::SimServer> StartSim(App app, double rate, int64_t restartEvery = 0,
                                                int skeletons = 1) {
    ostra::sim::SimOptions o;
    o.commandPort = 0;
    o.dataPort = 0;
    o.app = app;
    o.rate = rate;
    o.duration = 60.0;
    o.rigidBodies = 2;
    o.skeletons = skeletons;
    o.restartEvery = restartEvery;
    o.quiet = true;
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

// The threads the data callback ran on, and how often.
struct Threads {
    static void OSTRA_CDECL Callback(sFrameOfMocapData*, void* user) {
        Threads& t = *static_cast<Threads*>(user);
        std::lock_guard<std::mutex> hold(t.lock);
        if (std::this_thread::get_id() == t.reader) {
            ++t.onReader;
        } else {
            ++t.elsewhere;
            if (t.slowElsewhere)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    std::mutex lock;
    std::thread::id reader;
    int onReader = 0;
    int elsewhere = 0;
    // The listener lingers in each callback after it queued the frame: the reader it woke asks
    // for the socket again before the listener can lend it.
    bool slowElsewhere = false;
};

// A multicast client of `sim` with a queue of `capacity` whose readers receive the stream.
PalluxClientHandle* ReceivingClient(const ostra::sim::SimServer& sim, int capacity) {
    PalluxClientHandle* client = PalluxClient_Create(0);
    if (client == nullptr || PalluxClient_StartFrameQueue(client, capacity) != 0 ||
        PalluxClient_ReceiveInReader(client) != 0 ||
        PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", sim.CommandPort(),
                                sim.DataPort()) != 0) {
        PalluxClient_Destroy(client);
        return nullptr;
    }
    return client;
}

int NumberOf(const std::vector<char>& buffer) {
    sPackedFrameHead head;
    std::memcpy(&head, buffer.data(), sizeof head);
    return head.frameNumber;
}

// The next frame's number, or -(result) when there is none.
int Next(PalluxClientHandle* client, int timeoutMs, std::vector<char>& buffer) {
    int bytes = 0;
    const int result = PalluxClient_NextPackedFrame(client, timeoutMs, buffer.data(),
                                                    static_cast<int>(buffer.size()), &bytes);
    return result == 0 ? NumberOf(buffer) : -result;
}

sFrameQueueCounts Counts(PalluxClientHandle* client) {
    sFrameQueueCounts counts{};
    PalluxClient_GetFrameQueueCounts(client, &counts);
    return counts;
}

TEST(PalluxCReceive, OnlyAMulticastClientWithAQueueReceivesInItsReader) {
    EXPECT_EQ(PalluxClient_ReceiveInReader(nullptr), 3);
    PalluxClientHandle* multicast = PalluxClient_Create(0);
    PalluxClientHandle* unicast = PalluxClient_Create(1);
    ASSERT_NE(multicast, nullptr);
    ASSERT_NE(unicast, nullptr);
    EXPECT_EQ(PalluxClient_ReceiveInReader(multicast), 3);  // no queue yet
    ASSERT_EQ(PalluxClient_StartFrameQueue(multicast, 4), 0);
    ASSERT_EQ(PalluxClient_StartFrameQueue(unicast, 4), 0);
    EXPECT_EQ(PalluxClient_ReceiveInReader(unicast), 3);  // its stream shares the replies' socket
    EXPECT_EQ(PalluxClient_ReceiveInReader(multicast), 0);
    EXPECT_EQ(PalluxClient_ReceiveInReader(multicast), 1);
    // Not initialised: a wait ends by its time-out, then by the close.
    std::vector<char> buffer(1 << 16);
    EXPECT_EQ(Next(multicast, 30, buffer), -5);
    int bytes = 0;
    EXPECT_EQ(PalluxClient_LatestPackedFrame(multicast, buffer.data(), 1 << 16, &bytes), 5);
    EXPECT_EQ(PalluxClient_CloseFrameQueue(multicast), 0);
    EXPECT_EQ(Next(multicast, -1, buffer), -6);
    PalluxClient_Destroy(multicast);
    PalluxClient_Destroy(unicast);
}

class PalluxCReceiveStream : public ::testing::TestWithParam<Server> {};

INSTANTIATE_TEST_SUITE_P(Servers, PalluxCReceiveStream, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return std::string(info.param.name);
                         });

// Reads `frames` frames of a stream at `rate` in a reader that receives it, as a reader does
// that takes each frame as it comes: their numbers, and the threads the callback ran on.
void ReadStream(App app, double rate, int frames, std::vector<int>& numbers, Threads& threads,
                sFrameQueueCounts& counts) {
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(app, rate);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = ReceivingClient(*sim, 256);
    ASSERT_NE(client, nullptr);
    std::thread reader([&] {
        {
            std::lock_guard<std::mutex> hold(threads.lock);
            threads.reader = std::this_thread::get_id();
        }
        std::vector<char> buffer(1 << 16);
        while (Next(client, 0, buffer) >= 0) {
            // What the listener queued while the client connected.
        }
        PalluxClient_SetDataCallback(client, &Threads::Callback, &threads);
        for (int n = 0; n < frames; ++n) {
            const int number = Next(client, 2000, buffer);
            if (number < 0)
                break;
            numbers.push_back(number);
        }
    });
    reader.join();
    counts = Counts(client);
    PalluxClient_Destroy(client);
}

TEST_P(PalluxCReceiveStream, AWaitingReaderHandlesEveryFrameOnItsOwnThreadInOrder) {
    // 200 frames a second, and 25: slower than the listener's quiet period, so the listener
    // has gone back to its receive by the time each frame comes.
    // 200 frames a second, and 25 (slower than the listener's quiet period); and with a listener
    // that lingers after it queued a frame, so that the reader it wakes is refused the socket.
    const struct {
        double rate;
        int frames;
        bool slowElsewhere;
    } streams[] = {{200.0, 150, false}, {25.0, 25, false}, {200.0, 100, true}};
    for (const auto& stream : streams) {
        SCOPED_TRACE(testing::Message()
                     << stream.rate << " Hz" << (stream.slowElsewhere ? ", lingering" : ""));
        std::vector<int> numbers;
        Threads threads;
        threads.slowElsewhere = stream.slowElsewhere;
        sFrameQueueCounts counts{};
        ReadStream(GetParam().app, stream.rate, stream.frames, numbers, threads, counts);
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(stream.frames));
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
        EXPECT_EQ(counts.dropped, 0);
        std::lock_guard<std::mutex> hold(threads.lock);
        // The listener hands over only until it has seen that a reader waits, and again
        // whenever the reader stayed away longer than its quiet period (a busy machine can
        // hold a thread back that long now and then): a few, never most.
        printf("rate %g onReader %d elsewhere %d\n", stream.rate, threads.onReader,
               threads.elsewhere);
        EXPECT_GE(threads.onReader, stream.frames * 9 / 10);
        EXPECT_LE(threads.elsewhere, stream.frames / 10);
    }
}

TEST_P(PalluxCReceiveStream, DatagramsLargeForTheSystemsBufferAreLeftToTheListener) {
    // The reader would leave them waiting in the system's buffer while it decodes: the
    // listener takes each into the queue at once instead.
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(GetParam().app, 100.0, 0, 30);
    ASSERT_TRUE(sim);
    Threads threads;
    PalluxClientHandle* client = ReceivingClient(*sim, 64);
    ASSERT_NE(client, nullptr);
    std::vector<int> numbers;
    std::thread reader([&] {
        {
            std::lock_guard<std::mutex> hold(threads.lock);
            threads.reader = std::this_thread::get_id();
        }
        std::vector<char> buffer(1 << 20);
        while (Next(client, 0, buffer) >= 0) {
            // What the listener queued while the client connected.
        }
        PalluxClient_SetDataCallback(client, &Threads::Callback, &threads);
        for (int n = 0; n < 60; ++n) {
            const int number = Next(client, 2000, buffer);
            if (number < 0)
                break;
            numbers.push_back(number);
        }
    });
    reader.join();
    PalluxClient_Destroy(client);
    ASSERT_EQ(numbers.size(), 60u);
    for (std::size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
    std::lock_guard<std::mutex> hold(threads.lock);
    EXPECT_LE(threads.onReader, 2);  // the one that showed the size
    EXPECT_GE(threads.elsewhere, 55);
}

TEST_P(PalluxCReceiveStream, TheListenerQueuesAndDropsForAReaderThatIsAway) {
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(GetParam().app, 200.0);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = ReceivingClient(*sim, 8);
    ASSERT_NE(client, nullptr);
    std::vector<char> buffer(1 << 16);
    for (int n = 0; n < 20; ++n)
        ASSERT_GE(Next(client, 2000, buffer), 0);
    const sFrameQueueCounts before = Counts(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Taken in while nobody read: not left waiting in the system's buffer.
    const sFrameQueueCounts after = Counts(client);
    const int first = Next(client, 2000, buffer);
    PalluxClient_Destroy(client);
    EXPECT_GE(after.received - before.received, 50);
    EXPECT_GE(after.dropped, after.received - before.received - 8 - 2);
    EXPECT_EQ(after.queued, 8);
    EXPECT_GT(first, 0);
}

TEST_P(PalluxCReceiveStream, AReaderAwayLosesNothingOfAStreamThatWouldFillTheBuffer) {
    // The listener's quiet period follows the stream: a light one leaves it resting long, but
    // one of some 14 kB datagrams at 1000 Hz (still the reader's to receive) would fill the
    // system's buffer in its longest period. Light and heavy alike, every frame reaches the queue
    // while the reader is away.
    const struct {
        double rate;
        int skeletons;
    } streams[] = {{200.0, 1}, {1000.0, 9}};
    for (const auto& stream : streams) {
        SCOPED_TRACE(testing::Message() << stream.rate << " Hz, " << stream.skeletons);
        std::unique_ptr<ostra::sim::SimServer> sim =
            StartSim(GetParam().app, stream.rate, 0, stream.skeletons);
        ASSERT_TRUE(sim);
        PalluxClientHandle* client = ReceivingClient(*sim, 2048);
        ASSERT_NE(client, nullptr);
        std::vector<char> buffer(1 << 20);
        std::vector<int> numbers;
        // Long enough for the listener to have fitted its period to the stream.
        const auto reading = Clock::now() + std::chrono::milliseconds(600);
        while (Clock::now() < reading) {
            const int number = Next(client, 2000, buffer);
            ASSERT_GE(number, 0);
            numbers.push_back(number);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        for (int number; (number = Next(client, 0, buffer)) >= 0;)
            numbers.push_back(number);
        const sFrameQueueCounts counts = Counts(client);
        PalluxClient_Destroy(client);
        EXPECT_EQ(counts.dropped, 0);
        int missing = 0;
        for (std::size_t i = 1; i < numbers.size(); ++i)
            missing += numbers[i] - numbers[i - 1] - 1;
        EXPECT_EQ(missing, 0);
        // The stream ran the while (1.3 s; a loaded machine's simulator sends fewer).
        EXPECT_GE(numbers.size(), static_cast<std::size_t>(stream.rate / 2));
    }
}

TEST_P(PalluxCReceiveStream, TwoReadersShareTheStreamWithoutLossOrRepeat) {
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(GetParam().app, 300.0);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = ReceivingClient(*sim, 256);
    ASSERT_NE(client, nullptr);
    std::mutex lock;
    std::vector<int> numbers;
    std::atomic<bool> stop{false};
    auto read = [&] {
        std::vector<char> buffer(1 << 16);
        while (!stop) {
            const int number = Next(client, 200, buffer);
            if (number >= 0) {
                std::lock_guard<std::mutex> hold(lock);
                numbers.push_back(number);
            }
        }
    };
    std::thread a(read), b(read);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    stop = true;
    a.join();
    b.join();
    std::vector<char> buffer(1 << 16);
    for (int number; (number = Next(client, 0, buffer)) >= 0;)
        numbers.push_back(number);  // what came after the readers stopped
    const sFrameQueueCounts counts = Counts(client);
    PalluxClient_Destroy(client);
    ASSERT_GE(numbers.size(), 100u);
    std::set<int> seen(numbers.begin(), numbers.end());
    EXPECT_EQ(seen.size(), numbers.size()) << "a frame reached two readers";
    EXPECT_EQ(*seen.rbegin() - *seen.begin() + 1, static_cast<int>(seen.size()))
        << "a frame reached neither";
    EXPECT_EQ(counts.dropped, 0);
}

TEST_P(PalluxCReceiveStream, RestartsOfTheServerAreFollowedOnTheReadersThread) {
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(GetParam().app, 200.0, 60);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = ReceivingClient(*sim, 256);
    ASSERT_NE(client, nullptr);
    std::vector<char> buffer(1 << 16);
    std::vector<int> numbers;
    for (int n = 0; n < 200; ++n) {
        const int number = Next(client, 2000, buffer);
        if (number < 0)
            break;
        numbers.push_back(number);
    }
    PalluxClient_Destroy(client);
    ASSERT_EQ(numbers.size(), 200u);
    int restarts = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] < numbers[i - 1])
            ++restarts;
        else
            EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
    }
    EXPECT_GE(restarts, 2);
}

// How a reader waiting without limit inside the receive is released: its result, and whether
// the client still streams to a reader afterwards.
enum class Release { Close, StopAndStart, Destroy };

class PalluxCReceiveRelease : public ::testing::TestWithParam<Release> {};

std::string ReleaseName(const ::testing::TestParamInfo<Release>& info) {
    static const char* const kNames[] = {"Close", "StopAndStart", "Destroy"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, PalluxCReceiveRelease,
                         ::testing::Values(Release::Close, Release::StopAndStart, Release::Destroy),
                         ReleaseName);

TEST_P(PalluxCReceiveRelease, AReaderWaitingInTheReceiveIsReleased) {
    std::unique_ptr<ostra::sim::SimServer> sim = StartSim(App::Ostra, 200.0);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = ReceivingClient(*sim, 16);
    ASSERT_NE(client, nullptr);
    std::vector<char> buffer(1 << 16);
    for (int n = 0; n < 10; ++n)
        ASSERT_GE(Next(client, 2000, buffer), 0);
    sim->Stop();  // silence: the reader below waits inside the receive, the listener resting
    std::atomic<int> result{0};
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        std::vector<char> own(1 << 16);
        int number;
        do {
            number = Next(client, -1, own);  // what was still on the way, then nothing
        } while (number >= 0);
        result = number;
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned);
    switch (GetParam()) {
        case Release::Close:
            EXPECT_EQ(PalluxClient_CloseFrameQueue(client), 0);
            EXPECT_TRUE(WaitUntil([&] { return returned.load(); }, 1000));
            reader.join();
            EXPECT_EQ(result, -6);
            PalluxClient_Destroy(client);
            break;
        case Release::StopAndStart: {
            // The reader gives the socket back before it is closed, and waits on.
            EXPECT_EQ(PalluxClient_Uninitialize(client), 0);
            sim = StartSim(App::Ostra, 200.0);
            ASSERT_TRUE(sim);
            ASSERT_EQ(PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", sim->CommandPort(),
                                              sim->DataPort()),
                      0);
            const sFrameQueueCounts before = Counts(client);
            EXPECT_TRUE(WaitUntil([&] { return Counts(client).received > before.received + 20; }));
            EXPECT_FALSE(returned);  // still reading the new stream
            EXPECT_EQ(PalluxClient_CloseFrameQueue(client), 0);
            reader.join();
            EXPECT_EQ(result, -6);
            PalluxClient_Destroy(client);
            break;
        }
        case Release::Destroy:
            // Misuse (the queue should be closed first), but nothing is left waiting in memory
            // that is gone.
            PalluxClient_Destroy(client);
            reader.join();
            EXPECT_EQ(result, -6);
            break;
    }
}

}  // namespace
}  // namespace ostra::client
