// The host-name lookup: a resolver of the test's own that answers only when the test lets it,
// so the lookup can be made to outlast its connection or its engine.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "EngineFixtures.h"
#include "client/ClientCore.h"

namespace ostra::client {
namespace {

class LookupEngine : public ClientCore {
public:
    void UseResolver(ostra::client::HostNameLookup::Resolver resolver) {
        hostLookup_->SetResolver(resolver);
    }
};

// Each call waits until the test releases it, then names the address "host-<call>".
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int released = 0;
    int returned = 0;

    static Gate& Get() {
        static Gate gate;
        return gate;
    }
    static int Resolve(in_addr, char* name, int size) {
        Gate& g = Get();
        std::unique_lock<std::mutex> lock(g.mutex);
        const int call = ++g.calls;
        g.changed.notify_all();
        g.changed.wait(lock, [&] { return g.released >= call; });
        std::snprintf(name, static_cast<size_t>(size), "host-%d", call);
        ++g.returned;
        g.changed.notify_all();
        return 0;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        calls = released = returned = 0;
    }
    void Release(int call) {
        std::lock_guard<std::mutex> lock(mutex);
        released = call;
        changed.notify_all();
    }
    bool WaitFor(const int& counter, int value) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return counter >= value; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

class HostNameLookups : public ::testing::Test {
protected:
    void SetUp() override {
        Gate::Get().Reset();
        server.AnswerPings(2, 3);
        engine->UseResolver(&Gate::Resolve);
    }
    void TearDown() override { Gate::Get().Release(1000); }

    int Connect() {
        std::snprintf(local, sizeof local, "127.0.0.1");
        std::snprintf(serverText, sizeof serverText, "127.0.0.1");
        const int result =
            engine->Initialize(local, serverText, server.command.Port(), nettest::FreeUdpPort());
        if (result == 0 && !Connected())
            return -1;
        return result;
    }
    bool Connected() {
        return WaitUntil([&] {
            sServerDescription d = {};
            return engine->GetServerDescription(&d) == 0 && d.connected == 1;
        });
    }
    std::string HostName() {
        sServerDescription d = {};
        engine->GetServerDescription(&d);
        return d.hostName;
    }

    FakeServer server;
    std::unique_ptr<LookupEngine> engine{new LookupEngine};
    char local[16];
    char serverText[16];
};

constexpr long long kNoWaitMs = 1000;

TEST_F(HostNameLookups, AResultThatOutlastsItsConnectionIsDropped) {
    Gate& gate = Gate::Get();
    ASSERT_EQ(Connect(), 0);
    ASSERT_TRUE(gate.WaitFor(gate.calls, 1));
    // The gate holds the lookup until released: waiting for it at all would take far longer
    // (for ever, or a join's time-out). The bound leaves room for a loaded machine.
    EXPECT_LT(ElapsedMs([&] { EXPECT_EQ(engine->Uninitialize(), 0); }), kNoWaitMs);

    // The new connection's lookup waits for the one still running: one thread at a time.
    ASSERT_EQ(Connect(), 0);
    EXPECT_EQ(gate.Calls(), 1);
    gate.Release(1);
    ASSERT_TRUE(gate.WaitFor(gate.calls, 2));
    EXPECT_EQ(HostName(), "") << "the first connection's name reached the second";
    gate.Release(2);
    EXPECT_TRUE(WaitUntil([&] { return HostName() == "host-2"; }));
}

TEST_F(HostNameLookups, DestroyingTheEngineDoesNotWaitAndTheLookupWritesNothingAfter) {
    Gate& gate = Gate::Get();
    ASSERT_EQ(Connect(), 0);
    ASSERT_TRUE(gate.WaitFor(gate.calls, 1));
    EXPECT_LT(ElapsedMs([&] { engine.reset(); }), kNoWaitMs);
    // The lookup ends after its engine: a write into the engine would be one into freed memory.
    gate.Release(1);
    ASSERT_TRUE(gate.WaitFor(gate.returned, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace ostra::client
