// The C interface's own rules: null handles, calls out of order, ports beyond 65535, and
// stopping a client from inside its own data or raw callback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "EngineFixtures.h"
#include "SimFixture.h"
#include "client/PalluxC.h"
#include "net/ProcessCounts.h"

namespace ostra::client {
namespace {

void IgnoreFrame(sFrameOfMocapData*, void*) {}
void IgnoreDatagram(const char*, int, void*) {}

TEST(PalluxCNullHandle, EveryCallGivesItsResultAndTouchesNothing) {
    sServerDescription description;
    std::memset(&description, 0x5A, sizeof description);
    sDataDescriptions* models = reinterpret_cast<sDataDescriptions*>(&description);
    void* response = &description;
    int responseBytes = 7;
    char buffer[16] = "unchanged";

    struct Case {
        const char* call;
        std::function<long long()> run;
        long long expected;
    };
    const Case cases[] = {
        {"Initialize",
         [] { return PalluxClient_Initialize(nullptr, "127.0.0.1", "127.0.0.1", 0, 0); }, 3},
        {"LocalAddress", [&] { return PalluxClient_LocalAddress(nullptr, buffer, sizeof buffer); },
         3},
        {"Uninitialize", [] { return PalluxClient_Uninitialize(nullptr); }, 3},
        {"SetDataCallback",
         [] { return PalluxClient_SetDataCallback(nullptr, IgnoreFrame, nullptr); }, 3},
        {"SetRawCallback",
         [] { return PalluxClient_SetRawCallback(nullptr, IgnoreDatagram, nullptr); }, 3},
        {"GetServerDescription",
         [&] { return PalluxClient_GetServerDescription(nullptr, &description); }, 3},
        {"GetDataDescriptions", [&] { return PalluxClient_GetDataDescriptions(nullptr, &models); },
         0},
        {"GetLastFrameOfData",
         [] { return PalluxClient_GetLastFrameOfData(nullptr) == nullptr ? 0 : 1; }, 0},
        {"SendMessageAndWait",
         [&] {
             return PalluxClient_SendMessageAndWait(nullptr, "AppName", 0, 0, &response,
                                                    &responseBytes);
         },
         3},
        {"SetMulticastAddress",
         [] {
             PalluxClient_SetMulticastAddress(nullptr, "239.255.42.99");
             return 0;
         },
         0},
        {"Destroy",
         [] {
             PalluxClient_Destroy(nullptr);
             return 0;
         },
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.call;
    }
    EXPECT_EQ(description.connected, 0x5A);
    EXPECT_EQ(models, reinterpret_cast<sDataDescriptions*>(&description));
    EXPECT_EQ(response, &description);
    EXPECT_EQ(responseBytes, 7);
    EXPECT_STREQ(buffer, "unchanged");
}

// A client of the given mode against the simulator, released at the end of the test.
template <typename Param>
class ClientAgainstSim : public ::testing::TestWithParam<Param> {
protected:
    void Open(int mode) {
        sim = StartSim(mode != 0, 2, 3);
        ASSERT_TRUE(sim);
        client = PalluxClient_Create(mode);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override { PalluxClient_Destroy(client); }

    int Start() {
        return PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", sim->CommandPort(),
                                       sim->DataPort());
    }

    std::unique_ptr<ostra::sim::SimServer> sim;
    PalluxClientHandle* client = nullptr;
};

class PalluxCClient : public ClientAgainstSim<int> {
protected:
    void SetUp() override { Open(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Modes, PalluxCClient, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(PalluxCClient, CallsOutOfOrderGiveTheResultsOfTheCppClient) {
    EXPECT_EQ(PalluxClient_Uninitialize(client), -1);  // never started
    EXPECT_EQ(PalluxClient_Initialize(client, "127.0.0.1", nullptr, sim->CommandPort(), 0), 3);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Start(), 1);  // already initialised, and still running
    std::atomic<int> frames{0};
    PalluxClient_SetDataCallback(
        client, [](sFrameOfMocapData*, void* user) { ++*static_cast<std::atomic<int>*>(user); },
        &frames);
    EXPECT_TRUE(WaitUntil([&] { return frames > 5; }));
    EXPECT_EQ(PalluxClient_Uninitialize(client), 0);
    EXPECT_EQ(PalluxClient_Uninitialize(client), -1);
    EXPECT_EQ(Start(), 0);  // and again after stopping
}

TEST_P(PalluxCClient, APortAbove65535IsRefusedAndStartsNothing) {
    const int threads = nettest::RunningThreads();
    const int ports[][2] = {{65536, 0}, {0, 65536}, {70000, 70000}, {0x10000 + 1510, 1511}};
    for (const auto& p : ports) {
        EXPECT_EQ(PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", p[0], p[1]), 3)
            << p[0] << ", " << p[1];
        EXPECT_EQ(nettest::RunningThreads(), threads);
        EXPECT_EQ(PalluxClient_Uninitialize(client), -1);
    }
    EXPECT_EQ(Start(), 0);  // 65535 and below are ports as in C++
}

// The client's data callback or its raw one, each running a test's function on every call.
enum class Kind { Data, Raw };

struct Hook {
    void (*run)(void* user);
    void* user;

    static void OSTRA_CDECL Frame(sFrameOfMocapData*, void* hook) { Run(hook); }
    static void OSTRA_CDECL Datagram(const char*, int, void* hook) { Run(hook); }
    static void Run(void* hook) {
        const Hook& h = *static_cast<Hook*>(hook);
        h.run(h.user);
    }
};

// Stops the client when a test ends, before the hook and the state it points to go out of
// scope: the fixture destroys the client only after that, and its stream runs on meanwhile.
struct StopsFirst {
    PalluxClientHandle*& client;
    ~StopsFirst() {
        if (client != nullptr)
            PalluxClient_Uninitialize(client);
    }
};

// Sets the hook as the callback of that kind; a null hook removes the callback.
int SetHook(PalluxClientHandle* client, Kind kind, Hook* hook) {
    if (kind == Kind::Raw)
        return PalluxClient_SetRawCallback(client, hook != nullptr ? Hook::Datagram : nullptr,
                                           hook);
    return PalluxClient_SetDataCallback(client, hook != nullptr ? Hook::Frame : nullptr, hook);
}

class PalluxCCallback : public ClientAgainstSim<std::tuple<int, Kind>> {
protected:
    void SetUp() override { Open(std::get<0>(GetParam())); }
    Kind Which() const { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(ModesAndKinds, PalluxCCallback,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(Kind::Data, Kind::Raw)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Unicast" : "Multicast") +
                                    (std::get<1>(info.param) == Kind::Raw ? "Raw" : "Data");
                         });

TEST_P(PalluxCCallback, DestroyFromInsideItIsMadeSafe) {
    const int threads = nettest::RunningThreads();
    struct State {
        PalluxClientHandle* client;
        std::atomic<int> calls{0};
        std::atomic<bool> destroyReturned{false};
    } state;
    state.client = client;
    Hook hook{[](void* user) {
                  State& s = *static_cast<State*>(user);
                  if (s.calls++ == 0) {
                      PalluxClient_Destroy(s.client);
                      s.destroyReturned = true;
                  }
              },
              &state};
    SetHook(client, Which(), &hook);
    // The raw callback sees the ping reply while Initialize still waits for it: the client
    // then goes once Initialize has returned.
    ASSERT_EQ(Start(), 0);
    client = nullptr;  // the callback destroys it
    ASSERT_TRUE(WaitUntil([&] { return state.destroyReturned.load(); }));
    // The client's threads and sockets go once the callback has returned, and no callback
    // begins after it. (Both listeners hand datagrams to the raw callback: the other one may
    // have begun a call just before.)
    EXPECT_TRUE(WaitUntil([&] { return nettest::RunningThreads() <= threads; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(state.calls, 1);
    EXPECT_LE(state.calls, Which() == Kind::Raw ? 2 : 1);
}

TEST_P(PalluxCCallback, UninitializeFromInsideItIsRefused) {
    nettest::TraceLog traces(3);
    struct State {
        PalluxClientHandle* client;
        std::atomic<int> calls{0};
        std::atomic<int> result{99};
    } state;
    state.client = client;
    Hook hook{[](void* user) {
                  State& s = *static_cast<State*>(user);
                  if (s.calls++ == 0)
                      s.result = PalluxClient_Uninitialize(s.client);
              },
              &state};
    const StopsFirst stop{client};
    SetHook(client, Which(), &hook);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return state.calls > 10; }));  // the client runs on
    EXPECT_EQ(state.result, 3);
    EXPECT_TRUE(
        traces.Contains("[Client] Uninitialize refused inside the client's own callback.", 3));
    EXPECT_EQ(PalluxClient_Uninitialize(client), 0);  // from outside it stops the client
}

TEST_P(PalluxCCallback, ANullCallbackStopsTheCallsAndAnotherResumesThem) {
    std::atomic<int> calls{0};
    Hook count{[](void* user) { ++*static_cast<std::atomic<int>*>(user); }, &calls};
    const StopsFirst stop{client};
    EXPECT_EQ(SetHook(client, Which(), &count), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return calls > 5; }));
    EXPECT_EQ(SetHook(client, Which(), nullptr), 0);
    const int seen = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // 20 frames' time
    EXPECT_LE(calls, seen + 1);  // one call may have begun before the change
    SetHook(client, Which(), &count);
    EXPECT_TRUE(WaitUntil([&] { return calls > seen + 5; }));
}

}  // namespace
}  // namespace ostra::client
