/*
 * Puts the process-wide plugin object, the recording, the scene and the simulated window system
 * into one known state around each panel test. SetUp resets the scene and windows and restores the
 * defaults before it opens the panel, because the panel takes its first values from them. TearDown
 * closes the panel before it releases the client and the recording. The helpers run on the test's
 * own thread and pump its messages or drain its boxes.
 */
#include "tests/plugin/PanelFixture.h"

#include <thread>

#include "plugin/Recording.h"
#include "plugin/SharedState.h"

namespace ostra::plugin {

void RestorePluginDefaults() {
    CMAXPlugin& p = ThePlugin;
    p.RefreshRate = 30;
    p.RootIndex = 0;
    p.SkeletonType = SkeletonNoToes;
    p.OffsetX = p.OffsetY = p.OffsetZ = 0;
    p.ScaleXY = p.ScaleZ = 100;
    p.FramesToRecord = 3000;
    p.ServerType = ServerHalden;
    p.NoDataTime = 0;
    p.bStale = 0;
    KeyInterval = 4;
    bPaused = 0;
    bNewFrame = 0;
}

void PanelTest::SetUp() {
    // A fatal failure here skips the test body, but TearDown still runs and closes the panel that
    // was left.
    ASSERT_EQ(ThePlugin.PanelWindow, nullptr) << "an earlier test left the panel open";
    Scene().Reset();
    ui::Reset();
    RestorePluginDefaults();
    host = ui::CreateTopWindow("Host", RECT{0, 0, 1600, 900});
    Open();
    ASSERT_NE(Panel(), nullptr) << ui::LastError();
    TakeBoxes();
}

void PanelTest::TearDown() {
    if (Panel()) {
        ui::Close(Panel());
    }
    // The next test starts disconnected, as the module does.
    ThePlugin.Client.reset();
    Recording.Stop();
    Recording.Free();
    Recording.SetAvailableMemoryProbe(nullptr);
    ui::Reset();
    Scene().Reset();
}

void PanelTest::Open() {
    ThePlugin.BeginEditParams(&Scene().App(), &Scene().UtilityPanel());
}

std::vector<ui::MessageBoxRecord> PanelTest::TakeBoxes() {
    std::vector<ui::MessageBoxRecord> boxes = ui::MessageBoxes();
    ui::ClearMessageBoxes();
    return boxes;
}

void PanelTest::ExpectOneBox(const char* text, const char* title, UINT style, HWND owner) {
    const std::vector<ui::MessageBoxRecord> boxes = TakeBoxes();
    // Leaves only this helper, so boxes[0] is not read from an empty list; the calling test goes
    // on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].title, title);
    EXPECT_EQ(boxes[0].style, style);
    EXPECT_EQ(boxes[0].owner, owner);
}

void PanelTest::SelectOnly(ostra::standin::Node* node) {
    Scene().ClearSelection();
    node->Select(true);
}

bool PanelTest::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Pumping comes before the check, so even a zero limit dispatches what is waiting and
        // tries pred once.
        ui::PumpMessages();
        if (pred()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace ostra::plugin
