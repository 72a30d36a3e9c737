/*
 * Drives the panel through its own controls against a simulated server. StartServer stores the
 * server and its type; Connect reads both to fill in the ports and pick the server button, so a
 * server has to be started first. The attach helpers create a scene object, select it and put it
 * in a slot through the same panel.
 */
#include "tests/plugin/SessionFixture.h"

#include <string>

#include "plugin/PanelTexts.h"

namespace ostra::plugin {

void SessionTest::TearDown() {
    PanelTest::TearDown();
    // Last, so that the server still exists while the panel is torn down.
    server.reset();
}

ostra::sim::SimOptions SessionTest::ServerOptions(ostra::sim::App app) {
    ostra::sim::SimOptions o;
    o.localAddress = "127.0.0.1";
    o.commandPort = 0;
    o.dataPort = 0;
    o.app = app;
    o.quiet = true;
    return o;
}

void SessionTest::StartServer(const ostra::sim::SimOptions& options) {
    app = options.app;
    server = std::make_unique<ostra::sim::SimServer>(options);
    // A failed assertion returns from this function only; the caller carries on, with server
    // already set.
    ASSERT_TRUE(server->Start()) << server->Error();
}

void SessionTest::StartSilentServer(ostra::sim::App serverApp) {
    ostra::sim::SimOptions o = ServerOptions(serverApp);
    o.drop = 1.0;
    StartServer(o);
}

void SessionTest::Connect(bool unicast) {
    ASSERT_TRUE(server);
    Type(IDC_COMMAND_PORT, std::to_string(server->CommandPort()));
    Type(IDC_DATA_PORT, std::to_string(server->DataPort()));
    Click(unicast ? IDC_UNICAST : IDC_MULTICAST);
    Click(app == ostra::sim::App::Halden ? IDC_HALDEN : IDC_OSTRA);
    ASSERT_TRUE(Click(IDC_CONNECT));
}

void SessionTest::ConnectOk(bool unicast) {
    Connect(unicast);
    if (app == ostra::sim::App::Halden) {
        ExpectOneBox(kConnectedToHalden, kHaldenTitle, MB_OK, Panel());
    } else {
        ExpectOneBox(kConnectedToOstra, kOstraTitle, MB_OK, Panel());
    }
}

ostra::standin::BipedRig* SessionTest::AttachBiped(const char* name, int slot) {
    ostra::standin::BipedRig* rig = Scene().CreateBiped(name);
    SelectOnly(rig->Root());
    Choose(IDC_SLOT, slot);
    Click(IDC_SELECT);
    TakeBoxes();
    EXPECT_NE(ThePlugin.Skeletons[slot], nullptr);
    return rig;
}

ostra::standin::Node* SessionTest::AttachNode(const char* name, int slot) {
    ostra::standin::Node* node = Scene().CreateNode(name);
    SelectOnly(node);
    Choose(IDC_SLOT, slot);
    Click(IDC_SELECT);
    TakeBoxes();
    // Rigid body slots start at 10, so slot 10 is RigidBodies[0].
    EXPECT_NE(ThePlugin.RigidBodies[slot - 10], nullptr);
    return node;
}

}  // namespace ostra::plugin
