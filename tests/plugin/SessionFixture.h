// A panel in this process connected to a simulated capture server on loopback.
#pragma once

#include <memory>

#include "tests/plugin/PanelFixture.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::plugin {

class SessionTest : public PanelTest {
protected:
    void TearDown() override;

    // Default options for a test server: free ports on loopback, quiet.
    static ostra::sim::SimOptions ServerOptions(ostra::sim::App app = ostra::sim::App::Halden);
    // Starts the server; the test fails when it cannot.
    void StartServer(const ostra::sim::SimOptions& options);
    // A server that streams nothing (every frame dropped) but answers every request: the test
    // then plays the stream itself through DataCallback.
    void StartSilentServer(ostra::sim::App app = ostra::sim::App::Halden);

    // Fills the connection fields for the server, picks the transport and the server type, and
    // clicks the connect button down.
    void Connect(bool unicast = false);
    // As Connect, and expects the success message.
    void ConnectOk(bool unicast = false);

    // A Biped and a plain node, attached to "Biped 1" and "Rigid Body 1".
    ostra::standin::BipedRig* AttachBiped(const char* name = "Dancer", int slot = 0);
    ostra::standin::Node* AttachNode(const char* name = "Box", int slot = 10);

    std::unique_ptr<ostra::sim::SimServer> server;
    ostra::sim::App app = ostra::sim::App::Halden;
};

}  // namespace ostra::plugin
