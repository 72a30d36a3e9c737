// The stand-in scene: deleting nodes, the animate mode, the time slider and range, progress,
// redraws and the calls around a key pass.
#include <vector>

#include "StandinFixture.h"
#include "host/HostApp.h"
#include "host/UtilityPanel.h"

namespace {

using SceneTest = StandinTest;

// Drives the scene from two sides, its own methods and the IHostApp it hands out through App(),
// and checks that what one side sets the other reads back. AnimateOn, SuspendAnimate and
// ResumeAnimate are free functions, yet they belong to the same state, as Reset switches the
// animate mode off again. Deleting takes a node and the bones below it out of the scene, but
// pointers to them stay usable. The progress display follows a fixed course of start, updates and
// end, and a cancel lasts until that end.
TEST_F(SceneTest, DeletedNodesLeaveTheSceneButStayUsable) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* root = rig->Root();
    ostra::standin::Node* hand = rig->BoneNode("L Hand");
    scene.DeleteNode(root);

    EXPECT_TRUE(root->IsDeleted());
    EXPECT_FALSE(root->InScene());
    // The call named the root alone; the bones below it leave the scene along with it.
    EXPECT_FALSE(hand->InScene());
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(scene.Root()->NumberOfChildren(), 0);
    EXPECT_EQ(scene.FindNode("Dancer L Hand"), nullptr);
    // A figure still holding the nodes does no harm.
    rig->SetRotation(Quat(0, 0, 1, 0), 0, hand, 1);
    EXPECT_EQ(hand->WorldRotation(0), Quat(0, 0, 1, 0));

    // Deleting the scene's own root has no effect, so there is a root at all times to hang nodes
    // from.
    scene.DeleteNode(scene.Root());
    EXPECT_TRUE(scene.Root()->InScene());
}

TEST_F(SceneTest, SuspendSavesTheAnimateModeAndResumeRestoresIt) {
    EXPECT_EQ(IsAnimateModeOn(), 0);
    AnimateOn();
    SuspendAnimate();
    EXPECT_EQ(IsAnimateModeOn(), 0);
    // This saves the off state that the first suspend left, so the saved modes are now on, then
    // off. The resumes hand them back in reverse: first off, then on.
    SuspendAnimate();
    AnimateOn();
    EXPECT_EQ(IsAnimateModeOn(), 1);
    ResumeAnimate();
    EXPECT_EQ(IsAnimateModeOn(), 0);
    ResumeAnimate();
    EXPECT_EQ(IsAnimateModeOn(), 1);
    ResumeAnimate();  // nothing saved: no change
    EXPECT_EQ(IsAnimateModeOn(), 1);
}

TEST_F(SceneTest, MainInterfaceAnswersFromTheScene) {
    IHostApp& app = scene.App();
    EXPECT_EQ(app.GetSceneRoot(), scene.Root());
    EXPECT_EQ(app.GetSceneRoot()->GetParent(), nullptr);
    const TimeRange range = app.GetAnimationRange();
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.end, 16000);
    app.SetAnimationRange(TimeRange{0, 433});
    EXPECT_EQ(scene.AnimationRange().end, 433);

    scene.SetTime(960);
    EXPECT_EQ(app.GetTime(), 960);
    app.RedrawViewports(960, kRedrawNormal);
    app.RedrawViewports(961, kRedrawNormal);
    EXPECT_EQ(scene.RedrawCount(), 2);
    EXPECT_EQ(scene.LastRedrawTime(), 961);
    // Pins the number behind kRedrawNormal as well as its passing on.
    EXPECT_EQ(scene.LastRedrawCode(), 8);

    app.BeginKeyPass();
    app.EndKeyPass();
    scene.UtilityPanel().CloseUtility();
    EXPECT_EQ(scene.KeyPassBegins(), 1);
    EXPECT_EQ(scene.KeyPassEnds(), 1);
    EXPECT_EQ(scene.CloseUtilityCount(), 1);
}

// ProgressStart calls this once before it returns, with the pointer it was given, so the count is
// 1 straight afterwards.
int CountRuns(void* arg) {
    ++*static_cast<int*>(arg);
    return 0;
}

TEST_F(SceneTest, ProgressShowsPercentagesAndCanBeCancelledByTheUser) {
    IHostApp& app = scene.App();
    ostra::standin::Progress& progress = scene.ProgressDisplay();
    int runs = 0;
    // Armed before the display starts, so starting must not clear it. The update to 10 stays below
    // the mark and the one to 50 reaches it.
    progress.CancelAtPercent(50);
    EXPECT_EQ(app.ProgressStart("Setting keys...", 1, CountRuns, &runs), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(progress.Active());
    EXPECT_EQ(progress.Title(), "Setting keys...");
    app.ProgressUpdate(10);
    EXPECT_EQ(app.ProgressCancelled(), 0);
    app.ProgressUpdate(50);
    EXPECT_EQ(app.ProgressCancelled(), 1);
    EXPECT_EQ(progress.Updates(), (std::vector<int>{10, 50}));
    app.ProgressEnd();
    EXPECT_FALSE(progress.Active());
    EXPECT_EQ(app.ProgressCancelled(), 0);

    // The arming ended with that display; a plain cancel works on the next one.
    app.ProgressStart("Again", 1, nullptr, nullptr);
    // 90 is past the earlier mark of 50, so an arming left over from the first display would
    // cancel this one.
    app.ProgressUpdate(90);
    EXPECT_EQ(app.ProgressCancelled(), 0);
    progress.Cancel();
    EXPECT_EQ(app.ProgressCancelled(), 1);
    app.ProgressEnd();

    progress.Cancel();  // before a display: it starts cancelled
    app.ProgressStart("Third", 1, nullptr, nullptr);
    EXPECT_EQ(app.ProgressCancelled(), 1);
    app.ProgressEnd();
    EXPECT_EQ(progress.StartCount(), 3);
    EXPECT_EQ(progress.EndCount(), 3);
}

TEST_F(SceneTest, ResetMakesAFreshScene) {
    scene.CreateBiped("Dancer");
    scene.SetTime(100);
    AnimateOn();
    scene.Reset();
    EXPECT_EQ(scene.Root()->NumberOfChildren(), 0);
    EXPECT_EQ(scene.Time(), 0);
    EXPECT_EQ(IsAnimateModeOn(), 0);
}

}  // namespace
