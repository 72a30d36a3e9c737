// The control panel in this process, without a server: opening and reopening, the captions
// and radios, the figure slots and their settings, the figure buttons' messages and pruning.
#include <gtest/gtest.h>

#include "plugin/CMAXPluginClassDesc.h"
#include "plugin/PanelTexts.h"
#include "plugin/PluginEntry.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "tests/plugin/PanelFixture.h"

namespace ostra::plugin {
namespace {

// ExpectOneBox compares the whole style value, so a box with the right icon but other buttons
// fails too.
constexpr UINT kWarning = MB_OK | MB_ICONWARNING;
constexpr UINT kError = MB_OK | MB_ICONERROR;

// ---- Registration and the utility's lifecycle ----

TEST(PluginEntryPoints, AnswerTheHost) {
    EXPECT_STREQ(LibDescription(), "Corvida Motion Capture");
    EXPECT_EQ(LibNumberClasses(), 1);
    EXPECT_EQ(LibVersion(), 0x32C82300UL);
    EXPECT_EQ(CanAutoDefer(), 1);

    ClassDesc* desc = LibClassDesc(0);
    ASSERT_NE(desc, nullptr);
    // The same pointer must come back each time; 1 and -1 lie just outside the single class
    // reported above.
    EXPECT_EQ(LibClassDesc(0), desc);
    EXPECT_EQ(LibClassDesc(1), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);

    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_STREQ(desc->ClassName(), "Corvida Motion Capture");
    EXPECT_EQ(desc->SuperClassID(), 0x1020u);
    EXPECT_EQ(desc->ClassID().partA, 0x2D63282Cu);
    EXPECT_EQ(desc->ClassID().partB, 0x5AAD3049u);
    EXPECT_STREQ(desc->Category(), "");
    // One object, made by nobody: every create answers the module's utility object.
    EXPECT_EQ(desc->Create(FALSE), &ThePlugin);
    EXPECT_EQ(desc->Create(TRUE), &ThePlugin);
}

TEST(PluginEntryPoints, LoaderEntryKeepsTheHandleAndInitialisesControlsOnce) {
    const int inits = ui::CommonControlsInitCount();
    HINSTANCE mine = ModuleInstance;
    EXPECT_NE(mine, nullptr);  // the entry ran as the program loaded
    // This is a thread notification, not a process attach: it must succeed without initialising
    // the controls again, hence the count taken beforehand.
    EXPECT_EQ(DllMain(mine, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(ModuleInstance, mine);
    EXPECT_EQ(ui::CommonControlsInitCount(), inits);
}

using UtilityLifecycle = PanelTest;

TEST_F(UtilityLifecycle, OpeningTwiceActivatesTheOnePanel) {
    HWND first = Panel();
    // Opening the utility makes the host close its own entry for it, so SetUp has already counted
    // 1. The second opening finds the panel up and still does the same, which gives 2.
    EXPECT_EQ(Scene().CloseUtilityCount(), 1);
    // Activation moves to the host window first; otherwise the panel could already be active and
    // the check below would prove nothing.
    SetActiveWindow(host);
    Open();
    EXPECT_EQ(Panel(), first);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(Scene().CloseUtilityCount(), 2);
}

TEST_F(UtilityLifecycle, ClosingByTheHostLeavesThePanelWorking) {
    ThePlugin.EndEditParams(&Scene().App(), &Scene().UtilityPanel());
    ASSERT_TRUE(IsWindow(Panel()));
    // Halden is the default, so the changed caption shows that the panel still handles clicks and
    // not merely that its window exists.
    ASSERT_TRUE(Click(IDC_OSTRA));
    EXPECT_EQ(Text(IDC_CONNECT), "Connect to Ostra");
}

TEST_F(UtilityLifecycle, ClosingThePanelEndsItAndTheNextOpeningMakesANewOne) {
    // Kept because closing sets PanelWindow to null, after which Panel() can no longer name the
    // old window.
    HWND first = Panel();
    ASSERT_TRUE(ui::Close(first));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(ThePlugin.bPanelReady, 0);
    EXPECT_EQ(Scene().CloseUtilityCount(), 2);  // the opening and the panel's own close
    Open();
    EXPECT_NE(Panel(), nullptr);
    EXPECT_TRUE(IsWindow(Panel()));
    EXPECT_EQ(ThePlugin.bPanelReady, 1);
}

// ---- What the panel shows ----

using PanelView = PanelTest;

TEST_F(PanelView, ReopeningRefillsTheConnectionAndKeepsTheLastValuesUsed) {
    // The values differ from the starting ones (50 against 30, 500 against 3000, 2 against 4), so
    // the checks after reopening can tell a refilled control from one that kept its value.
    Type(IDC_LOCAL_ADDRESS, "10.1.1.1");
    Click(IDC_UNICAST);
    Click(IDC_OSTRA);
    Type(IDC_REFRESH_EDIT, "50");
    Type(IDC_FRAMES_EDIT, "500");
    Type(IDC_KEY_EDIT, "2");
    Click(IDC_NO_TOES);
    Click(IDC_WITH_TOES);
    ASSERT_TRUE(ui::Close(Panel()));

    Open();
    EXPECT_EQ(Text(IDC_LOCAL_ADDRESS), "127.0.0.1");
    EXPECT_TRUE(Checked(IDC_MULTICAST));
    EXPECT_FALSE(Checked(IDC_UNICAST));
    EXPECT_TRUE(Checked(IDC_HALDEN));
    EXPECT_FALSE(Checked(IDC_OSTRA));
    EXPECT_EQ(Text(IDC_CONNECT), "Connect to Halden");
    // What the radios show is what a connection will use.
    EXPECT_EQ(ThePlugin.ServerType.load(), ServerHalden);
    // These settings live in ThePlugin and KeyInterval, which outlast the window, so a new panel
    // shows them as they were last used.
    EXPECT_EQ(Text(IDC_REFRESH_EDIT), "50");
    EXPECT_EQ(Text(IDC_FRAMES_EDIT), "500");
    EXPECT_EQ(Text(IDC_KEY_EDIT), "2");
    EXPECT_TRUE(Checked(IDC_WITH_TOES));
    EXPECT_FALSE(Checked(IDC_NO_TOES));
}

TEST_F(PanelView, ServerRadiosCaptionTheConnectButton) {
    ASSERT_TRUE(Click(IDC_OSTRA));
    EXPECT_EQ(Text(IDC_CONNECT), "Connect to Ostra");
    EXPECT_EQ(ThePlugin.ServerType.load(), ServerOstra);
    ASSERT_TRUE(Click(IDC_HALDEN));
    EXPECT_EQ(Text(IDC_CONNECT), "Connect to Halden");
    EXPECT_EQ(ThePlugin.ServerType.load(), ServerHalden);
}

TEST_F(PanelView, RigidBodyEntriesSwapTheRadiosAndTheSelectCaption) {
    // Entry 10 is the first rigid body slot, so entry 12 stands for RigidBodies[2]; a lower entry
    // such as 3 is a Biped slot.
    ASSERT_TRUE(Choose(IDC_SLOT, 12));
    EXPECT_EQ(Text(IDC_SELECT), "Select Rigid Body");
    EXPECT_FALSE(Shown(IDC_NO_TOES));
    EXPECT_FALSE(Shown(IDC_WITH_TOES));
    EXPECT_TRUE(Shown(IDC_RIGID_BODY));
    // Visibility and enabling are separate window states, so the radio is checked for both, here
    // and after the switch back.
    EXPECT_TRUE(ui::Enabled(Panel(), IDC_RIGID_BODY));
    EXPECT_TRUE(Checked(IDC_RIGID_BODY));

    ASSERT_TRUE(Choose(IDC_SLOT, 3));
    EXPECT_EQ(Text(IDC_SELECT), "Select Biped");
    EXPECT_TRUE(Shown(IDC_NO_TOES));
    EXPECT_TRUE(Shown(IDC_WITH_TOES));
    EXPECT_FALSE(Shown(IDC_RIGID_BODY));
    EXPECT_FALSE(ui::Enabled(Panel(), IDC_RIGID_BODY));
    // An empty Biped slot shows the type a Biped attached there will take.
    EXPECT_TRUE(Checked(IDC_NO_TOES));
    EXPECT_FALSE(Checked(IDC_WITH_TOES));
}

TEST_F(PanelView, RefreshRateOfZeroIsIgnoredAndNoTimerRunsWhileDisconnected) {
    // The field is applied as it is typed: 0 is refused and the earlier rate of 30 stays, while 50
    // is taken at once.
    ASSERT_TRUE(Type(IDC_REFRESH_EDIT, "0"));
    EXPECT_EQ(ThePlugin.RefreshRate, 30);
    ASSERT_TRUE(Type(IDC_REFRESH_EDIT, "50"));
    EXPECT_EQ(ThePlugin.RefreshRate, 50);
    // An interval of 0 stands for no timer; a new rate must not start the preview by itself.
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 0u);
    // Spin moves by steps from the current value: the default 4 plus 3 gives 7.
    ASSERT_TRUE(ui::Spin(Panel(), IDC_KEY_SPIN, 3));
    EXPECT_EQ(KeyInterval, 7);
}

TEST_F(PanelView, ButtonsThatNeedAConnectionSaySo) {
    // Nothing is selected in the fresh scene either, so this box also shows that the connection is
    // checked before the selection.
    Click(IDC_SELECT);
    ExpectOneBox(kConnectFirst, kPluginName, kWarning, nullptr);
    Choose(IDC_SLOT, 10);
    Click(IDC_SELECT);
    ExpectOneBox(kConnectFirst, kPluginName, kWarning, nullptr);

    ASSERT_TRUE(Click(IDC_RECORD));
    ExpectOneBox(kConnectFirst, kPluginName, kWarning, nullptr);
    // The click itself puts this button down, so the refusal has to raise it again.
    EXPECT_FALSE(Checked(IDC_RECORD));
    EXPECT_EQ(Text(IDC_RECORD), "Record");
    EXPECT_FALSE(Recording.IsRecording());
}

// ---- Figures, attached in the state a failed connection leaves ----

class Figures : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A local address that belongs to no interface here (a documentation address): the
        // client cannot bind its socket, so Initialize fails before anything is sent, and the
        // client stays in place.
        Type(IDC_LOCAL_ADDRESS, "192.0.2.1");
        ASSERT_TRUE(Click(IDC_CONNECT));
        // This box is owned by the panel, while the others expected in these tests have no owner.
        // The check also empties the list, so each test starts with no box pending.
        ExpectOneBox(kUnableToConnect, kErrorTitle, kError, Panel());
        // A client that is in place, even unconnected, is enough for Select to attach figures, so
        // these tests need no server.
        ASSERT_NE(ThePlugin.Client, nullptr);
    }

    // With toes false the rig cannot be attached, not even as SkeletonNoToes; the tests of failed
    // attaching rely on that.
    ostra::standin::BipedRig* Biped(const char* name, bool toes = true) {
        ostra::standin::BipedOptions options;
        options.withToes = toes;
        return Scene().CreateBiped(name, options);
    }
};

TEST_F(Figures, AFailedConnectionKeepsTheButtonDownUntilTheNextClick) {
    EXPECT_TRUE(Checked(IDC_CONNECT));
    EXPECT_EQ(ui::TimerInterval(Panel(), kPreviewTimerId), 0u);
    // The button is still down, so this click raises it: it counts as a disconnect, which drops
    // the client and shows no box, not as another attempt.
    ASSERT_TRUE(Click(IDC_CONNECT));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_FALSE(Checked(IDC_CONNECT));
    EXPECT_EQ(ThePlugin.Client, nullptr);
}

TEST_F(Figures, APanelOpenedAgainIsNotConnected) {
    ASSERT_TRUE(ui::Close(Panel()));
    Open();
    ASSERT_NE(ThePlugin.Client, nullptr);  // stopped, kept until the next connect
    // The client is not null here, so a null check alone would take the panel for connected;
    // Record must refuse all the same.
    ASSERT_TRUE(Click(IDC_RECORD));
    ExpectOneBox(kConnectFirst, kPluginName, kWarning, nullptr);
    EXPECT_FALSE(Checked(IDC_RECORD));
}

TEST_F(Figures, SelectingAHandAttachesTheWholeBiped) {
    ostra::standin::BipedRig* rig = Biped("Dancer");
    Choose(IDC_SLOT, 2);
    // The pick is a hand, yet the figure must end up with the rig's root as its RootBone, so
    // attaching has to find the Biped from any such bone.
    SelectOnly(rig->BoneNode("L Hand"));
    ASSERT_TRUE(Click(IDC_SELECT));
    ExpectOneBox(kBipedInitialized, kPluginName, MB_OK, nullptr);
    ASSERT_NE(ThePlugin.Skeletons[2], nullptr);
    EXPECT_EQ(ThePlugin.Skeletons[2]->RootBone->Node, rig->Root());
    EXPECT_EQ(ThePlugin.Skeletons[2]->SkeletonType, SkeletonNoToes);
    EXPECT_TRUE(Checked(IDC_NO_TOES));
}

TEST_F(Figures, WhatIsNotABipedIsRefused) {
    // Creating a node does not select it, so the first click meets an empty selection and the
    // second a node that is no Biped; both get the same warning.
    Scene().CreateNode("Box");
    Click(IDC_SELECT);
    ExpectOneBox(kClickBipedFirst, kPluginName, kWarning, nullptr);  // nothing selected

    SelectOnly(Scene().FindNode("Box"));
    Click(IDC_SELECT);
    ExpectOneBox(kClickBipedFirst, kPluginName, kWarning, nullptr);

    // This rig is a Biped, so it passes the selection check and fails only while attaching: an
    // error box instead of the warning, and the slot stays empty.
    SelectOnly(Biped("Toeless", false)->Root());
    Click(IDC_SELECT);
    ExpectOneBox(kBipedFailed, kPluginName, kError, nullptr);
    EXPECT_EQ(ThePlugin.Skeletons[0], nullptr);

    // A plain node is acceptable as a rigid body, so the case refused here is the empty selection.
    Choose(IDC_SLOT, 10);
    Scene().ClearSelection();
    Click(IDC_SELECT);
    ExpectOneBox(kClickRigidBodyFirst, kPluginName, kWarning, nullptr);
}

TEST_F(Figures, AttachingToAnOccupiedSlotReplacesTheFigure) {
    SelectOnly(Biped("First")->Root());
    Click(IDC_SELECT);
    // The slot owns the figure, so this pointer must not be followed once the second attach has
    // replaced it.
    const CSkeleton* first = ThePlugin.Skeletons[0].get();
    ASSERT_NE(first, nullptr);
    // The radio changes the attached figure at once and also sets the type for the next one, which
    // is why the second Biped below comes out with toes.
    Click(IDC_WITH_TOES);
    EXPECT_EQ(ThePlugin.Skeletons[0]->SkeletonType, SkeletonWithToes);

    ostra::standin::BipedRig* second = Biped("Second");
    SelectOnly(second->Root());
    Click(IDC_SELECT);
    // Drops the boxes of both successful attaches, so that the check further down counts the
    // failure alone.
    TakeBoxes();
    ASSERT_NE(ThePlugin.Skeletons[0], nullptr);
    EXPECT_EQ(ThePlugin.Skeletons[0]->RootBone->Node, second->Root());
    EXPECT_EQ(ThePlugin.Skeletons[0]->SkeletonType, SkeletonWithToes);

    // A failed attach leaves the slot as it was.
    SelectOnly(Biped("Broken", false)->Root());
    Click(IDC_SELECT);
    ExpectOneBox(kBipedFailed, kPluginName, kError, nullptr);
    EXPECT_EQ(ThePlugin.Skeletons[0]->RootBone->Node, second->Root());
}

TEST_F(Figures, ARigidBodySlotShowsItsFigure) {
    ostra::standin::Node* box = Scene().CreateNode("Box");
    SelectOnly(box);
    Choose(IDC_SLOT, 12);            // "Rigid Body 3"
    Type(IDC_ROOT_INDEX_EDIT, "7");  // nothing there yet: only the field changes
    ASSERT_TRUE(Click(IDC_SELECT));
    ExpectOneBox(kRigidBodyInitialized, kPluginName, MB_OK, nullptr);
    ASSERT_NE(ThePlugin.RigidBodies[2], nullptr);
    EXPECT_EQ(ThePlugin.RigidBodies[2]->Node, box);
    // Attaching refills the fields from the new figure, so the 7 typed while the slot was empty
    // gives way to index 0.
    EXPECT_EQ(Text(IDC_ROOT_INDEX_EDIT), "0");
    EXPECT_EQ(Text(IDC_OFFSET_X_EDIT), "0");
    EXPECT_EQ(Text(IDC_SCALE_XY_EDIT), "100");
    EXPECT_EQ(Text(IDC_SCALE_Z_EDIT), "100");

    // The field holds a percentage and the figure a factor, so 50 is stored as 0.5; the offset and
    // the index are stored as entered.
    Type(IDC_SCALE_XY_EDIT, "50");
    ui::SpinTo(Panel(), IDC_OFFSET_Y_SPIN, -20);
    Type(IDC_ROOT_INDEX_EDIT, "21");
    EXPECT_FLOAT_EQ(ThePlugin.RigidBodies[2]->ScaleXY, 0.5f);
    EXPECT_EQ(ThePlugin.RigidBodies[2]->OffsetY, -20);
    EXPECT_EQ(ThePlugin.RigidBodies[2]->PoseIndex, 21);

    Choose(IDC_SLOT, 11);  // empty: the spinners stay
    EXPECT_EQ(Text(IDC_SCALE_XY_EDIT), "50");
    // Slot 11 has no figure, so 80 changes only the field. Going back to entry 12 must show 50
    // again, read from the figure and not left over in the control.
    Type(IDC_SCALE_XY_EDIT, "80");
    Choose(IDC_SLOT, 12);
    EXPECT_EQ(Text(IDC_SCALE_XY_EDIT), "50");
    EXPECT_EQ(Text(IDC_OFFSET_Y_EDIT), "-20");
    EXPECT_EQ(Text(IDC_ROOT_INDEX_EDIT), "21");
    EXPECT_FALSE(Checked(IDC_NO_TOES));
    EXPECT_FALSE(Checked(IDC_WITH_TOES));
}

TEST_F(Figures, DeletingAFiguresNodeEmptiesItsSlotBeforeAChangeIsApplied) {
    ostra::standin::BipedRig* rig = Biped("Dancer");
    SelectOnly(rig->Root());
    Click(IDC_SELECT);
    // A second figure with a living node shows that pruning empties only the slot whose node is
    // gone.
    ostra::standin::Node* box = Scene().CreateNode("Box");
    SelectOnly(box);
    Choose(IDC_SLOT, 10);
    Click(IDC_SELECT);
    TakeBoxes();
    // Back to the Biped's entry, so that the offset typed below is meant for the figure whose node
    // has been deleted.
    Choose(IDC_SLOT, 0);

    Scene().DeleteNode(rig->Root());
    ASSERT_NE(ThePlugin.Skeletons[0], nullptr);  // nothing has looked yet
    // The slots are pruned before the offset is applied; in the other order the change would go to
    // a figure without its node.
    Type(IDC_OFFSET_X_EDIT, "12");
    EXPECT_EQ(ThePlugin.Skeletons[0], nullptr);
    EXPECT_NE(ThePlugin.RigidBodies[0], nullptr);

    Scene().DeleteNode(box);
    // Pause changes no figure's settings, yet it prunes as well, and the press still takes effect.
    Click(IDC_PAUSE);
    EXPECT_EQ(ThePlugin.RigidBodies[0], nullptr);
    EXPECT_EQ(bPaused, 1);
}

}  // namespace
}  // namespace ostra::plugin
