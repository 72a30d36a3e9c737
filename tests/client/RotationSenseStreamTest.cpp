// The client's measurement of the rotation sense on a live stream from the simulated server:
// both transports, both server types and both of Ostra's layouts, servers of either sense, a
// quick restart as the other kind, and streams that cannot tell.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "EngineFixtures.h"
#include "client/PalluxC.h"
#include "net/TraceLog.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::client {
namespace {

using ostra::sim::App;
using ostra::sim::RotationSense;

struct Case {
    bool unicast;
    App app;
    bool toes;
    RotationSense sense;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.unicast ? "Unicast" : "Multicast") +
           (c.app == App::Halden ? "Halden"
            : c.toes             ? "OstraToes"
                                 : "Ostra") +
           (c.sense == RotationSense::LeftHand ? "LeftHand" : "RightHand");
}

int Expected(RotationSense s) {
    return s == RotationSense::LeftHand ? PalluxRotationSenseLeftHand
                                        : PalluxRotationSenseRightHand;
}

std::unique_ptr<ostra::sim::SimServer> Start(const Case& c, RotationSense sense, int skeletons = 1,
                                             uint16_t commandPort = 0, uint16_t dataPort = 0) {
    ostra::sim::SimOptions o;
    o.commandPort = commandPort;
    o.dataPort = dataPort;
    o.unicast = c.unicast;
    o.app = c.app;
    o.toes = c.toes;
    o.rotationSense = sense;
    o.skeletons = skeletons;
    o.rigidBodies = 2;
    o.rate = 200.0;
    o.duration = 30.0;
    o.quiet = true;
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

// Polls the client's report until it names a sense or the time is up.
sRotationSenseReport WaitForSense(PalluxClient& client, int timeoutMs) {
    sRotationSenseReport r{};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(client.GetRotationSense(&r), 0);
        if (r.sense != PalluxRotationSenseUnknown)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
}

class SenseOnTheStream : public ::testing::TestWithParam<Case> {};

TEST_P(SenseOnTheStream, TheClientNamesTheServersSenseAndMeasuresAgainAfterARestart) {
    const Case c = GetParam();
    auto server = Start(c, c.sense);
    ASSERT_TRUE(server);
    nettest::TraceLog traces(2);
    PalluxClient client(c.unicast ? 1 : 0);
    // Halden streams metres, Ostra millimetres.
    ASSERT_EQ(client.SetLengthUnit(c.app == App::Halden ? 1000.0 : 1.0), 0);
    char local[16] = "127.0.0.1", address[16] = "127.0.0.1";
    ASSERT_EQ(client.Initialize(local, address, server->CommandPort(), server->DataPort()), 0);
    ASSERT_TRUE(WaitConnected(client));
    sDataDescriptions* models = nullptr;
    ASSERT_GT(client.GetDataDescriptions(&models), 0);

    const sRotationSenseReport r = WaitForSense(client, 5000);
    EXPECT_EQ(r.sense, Expected(c.sense));
    EXPECT_GE(r.framesUsed, 30);
    const double fit =
        r.sense == PalluxRotationSenseRightHand ? r.residualRightMm : r.residualLeftMm;
    const double off =
        r.sense == PalluxRotationSenseRightHand ? r.residualLeftMm : r.residualRightMm;
    EXPECT_LT(fit, 1.0) << "mm";
    EXPECT_GT(off, 50.0) << "mm";
    // Traced once, with its figures.
    const std::string prefix = std::string("[Client] Rotation sense of the stream: ") +
                               (c.sense == RotationSense::LeftHand ? "left-hand" : "right-hand") +
                               " (over ";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(traces.CountPrefix("[Client] Rotation sense of the stream:"), 1);
    EXPECT_EQ(traces.CountPrefix(prefix), 1) << traces.FindPrefix("[Client] Rotation");

    // The server restarts at once on the same ports as a server of the other kind: its frame
    // numbers start again, the client measures anew from its frames.
    const RotationSense other =
        c.sense == RotationSense::LeftHand ? RotationSense::RightHand : RotationSense::LeftHand;
    const uint16_t commandPort = server->CommandPort(), dataPort = server->DataPort();
    while (server->NextFrameNumber() < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.reset();
    server = Start(c, other, 1, commandPort, dataPort);
    ASSERT_TRUE(server);
    sRotationSenseReport again{};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(client.GetRotationSense(&again), 0);
        if (again.sense == Expected(other))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(again.sense, Expected(other));
    // The data thread traces the finding just after it publishes it.
    const auto traced = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (traces.CountPrefix("[Client] Rotation sense of the stream:") < 2 &&
           std::chrono::steady_clock::now() < traced)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(traces.CountPrefix("[Client] Rotation sense of the stream:"), 2);

    // A new connection starts from nothing. The server is gone first: frames of a live one
    // would reach the new connection while Initialize waits, as many as the machine's pace
    // lets through, and what was measured could not be told from what was left.
    ASSERT_EQ(client.Uninitialize(), 0);
    server.reset();
    ASSERT_EQ(client.Initialize(local, address, commandPort, dataPort), 0);
    sRotationSenseReport fresh{};
    ASSERT_EQ(client.GetRotationSense(&fresh), 0);
    EXPECT_EQ(fresh.framesUsed, 0);
    EXPECT_EQ(fresh.sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(client.GetRotationSense(nullptr), 3);
    EXPECT_EQ(client.Uninitialize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, SenseOnTheStream,
                         ::testing::Values(Case{false, App::Halden, false,
                                                RotationSense::RightHand},
                                           Case{false, App::Halden, false, RotationSense::LeftHand},
                                           Case{false, App::Ostra, false, RotationSense::RightHand},
                                           Case{false, App::Ostra, false, RotationSense::LeftHand},
                                           Case{true, App::Ostra, true, RotationSense::RightHand},
                                           Case{true, App::Ostra, true, RotationSense::LeftHand},
                                           Case{true, App::Halden, false, RotationSense::LeftHand}),
                         CaseName);

// A stream of props alone, or one whose model the client never fetched, cannot tell: the sense
// stays unknown. Through the C interface, which a null handle or report refuses.
TEST(SenseOnTheStream, RigidBodiesAloneOrNoModelDefinitionsStayUnknown) {
    for (bool fetchModel : {true, false}) {
        const Case c{false, App::Ostra, false, RotationSense::LeftHand};
        auto server = Start(c, c.sense, fetchModel ? 0 : 1);
        ASSERT_TRUE(server);
        PalluxClientHandle* client = PalluxClient_Create(0);
        ASSERT_NE(client, nullptr);
        ASSERT_EQ(PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", server->CommandPort(),
                                          server->DataPort()),
                  0);
        sDataDescriptions* models = nullptr;
        if (fetchModel) {
            ASSERT_GT(PalluxClient_GetDataDescriptions(client, &models), 0);
        }
        const int until = server->NextFrameNumber() + 200;
        while (server->NextFrameNumber() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sRotationSenseReport r{};
        ASSERT_EQ(PalluxClient_GetRotationSense(client, &r), 0);
        EXPECT_EQ(r.sense, PalluxRotationSenseUnknown) << fetchModel;
        EXPECT_EQ(r.framesUsed, 0) << fetchModel;
        EXPECT_EQ(PalluxClient_GetRotationSense(client, nullptr), 3);
        EXPECT_EQ(PalluxClient_GetRotationSense(nullptr, &r), 3);
        EXPECT_EQ(PalluxClient_SetLengthUnit(client, 0.0), 3);
        EXPECT_EQ(PalluxClient_SetLengthUnit(nullptr, 1.0), 3);
        EXPECT_EQ(PalluxClient_SetLengthUnit(client, 1000.0), 0);
        PalluxClient_Destroy(client);
    }
}

}  // namespace
}  // namespace ostra::client
