// Two capture servers on one address, streaming to two groups on the same data port: each
// client gets its own server's frames and none of the other's.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "EngineFixtures.h"
#include "tools/pallux-sim/SimServer.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

// The third octet is random, from 0 to 249, so two runs on one network seldom share a group. The
// caller picks the last octet, so the two groups of one run differ even when both draws give the
// same number.
std::string RandomGroup(int lowByte) {
    std::random_device random;
    return "239.255." + std::to_string(random() % 250) + "." + std::to_string(lowByte);
}

// Returns a server that has already started, or null when Start fails, which the test asserts on
// at once.
std::unique_ptr<ostra::sim::SimServer> GroupServer(const std::string& group, int dataPort,
                                                   int rigidBodies) {
    ostra::sim::SimOptions o;
    o.commandPort = 0;
    o.dataPort = dataPort;
    o.multicastAddress = group;
    o.rate = 200.0;
    o.duration = 30.0;
    o.rigidBodies = rigidBodies;
    o.quiet = true;
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

TEST(MulticastGroups, TwoServersOnOnePortEachClientGetsOnlyItsOwn) {
    if (ostra::test::RunningUnderWine())
        GTEST_SKIP() << ostra::test::kWineHearsEveryGroup;
    const std::string groups[2] = {RandomGroup(1), RandomGroup(2)};
    auto first = GroupServer(groups[0], 0, 1);
    ASSERT_TRUE(first);
    // The second server takes the port the first reports, so the first must be started before it.
    // Their body counts, 1 and 3, are what tells their frames apart later.
    auto second = GroupServer(groups[1], first->DataPort(), 3);
    ASSERT_TRUE(second);
    ASSERT_EQ(first->DataPort(), second->DataPort());

    ostra::sim::SimServer* servers[2] = {first.get(), second.get()};
    // Declared before the clients, so destroyed after them: each client holds a pointer to its
    // log, and a failed assertion can leave the test while clients still run.
    FrameLog frames[2];
    std::unique_ptr<PalluxClient> clients[2];
    for (int i = 0; i < 2; ++i) {
        clients[i].reset(new PalluxClient(0));
        clients[i]->SetDataCallback(&FrameLog::Callback, &frames[i]);
        clients[i]->SetMulticastAddress(groups[i].c_str());
        char local[16] = "127.0.0.1";
        char address[16] = "127.0.0.1";
        ASSERT_EQ(clients[i]->Initialize(local, address, servers[i]->CommandPort(),
                                         servers[i]->DataPort()),
                  0);
    }
    // Both clients must have their 100 frames before either is stopped, so the two streams are
    // known to have overlapped.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(frames[i].WaitForFrames(100, 5000)) << "client " << i;
    for (int i = 0; i < 2; ++i) {
        clients[i]->Uninitialize();
        const int expectedBodies = i == 0 ? 1 : 3;
        int foreign = 0;
        // Each comparison adds 0 or 1: a frame of 3 bodies at client 0, which expects 1, counts as
        // one foreign frame.
        for (const FrameSummary& f : frames[i].Frames())
            foreign += f.rigidBodyCount != expectedBodies;
        EXPECT_EQ(foreign, 0) << "client " << i << " of " << frames[i].Count() << " frames";
    }
}

}  // namespace
}  // namespace ostra::client
