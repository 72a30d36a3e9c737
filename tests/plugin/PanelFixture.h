// A fixture that opens the control panel in this process, on a fresh stand-in scene, and acts
// on it through the window system's own calls as a user would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "plugin/CMAXPlugin.h"

namespace ostra::plugin {

namespace ui = ostra::standin;

// The one utility object lives as long as the test program; each test starts it from the
// settings the module loads with.
void RestorePluginDefaults();

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ostra::standin::Scene& Scene() { return ostra::standin::TheScene(); }
    // Opens the utility as the host does.
    void Open();
    HWND Panel() const { return ThePlugin.PanelWindow; }

    bool Click(int id) { return ui::Click(Panel(), id); }
    bool Type(int id, const std::string& text) { return ui::Type(Panel(), id, text.c_str()); }
    bool Choose(int id, int index) { return ui::Choose(Panel(), id, index); }
    std::string Text(int id) const { return ui::Text(Panel(), id); }
    bool Checked(int id) const { return ui::Checked(Panel(), id); }
    bool Shown(int id) const { return ui::Shown(Panel(), id); }

    // The message boxes shown since the last call.
    std::vector<ui::MessageBoxRecord> TakeBoxes();
    // Exactly one box was shown, with this text, title, style and owner.
    void ExpectOneBox(const char* text, const char* title, UINT style, HWND owner);

    // Selects only this node in the scene.
    void SelectOnly(ostra::standin::Node* node);

    // Runs the message loop (without moving the driven clock) until pred holds or a few
    // seconds of real time have passed. For what arrives from other threads.
    bool WaitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));

    HWND host = nullptr;  // the host's main window, owner of the panel
};

}  // namespace ostra::plugin
