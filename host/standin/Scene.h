// ostra::standin::Scene: the stand-in host. One scene per process (TheScene()), shared by the
// module and the host program through this library: the scene tree, Biped figures, the time slider,
// the animation range, the progress display, the redraw counter and the animate mode, with the
// host's main interface and utility panel over them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostApp.h"
#include "host/HostExport.h"
#include "host/UtilityPanel.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Node.h"
#include "host/standin/Progress.h"

namespace ostra::standin {

// The animation range of a new scene.
constexpr TimeRange kDefaultAnimationRange = {0, 16000};

class OSTRA_HOST_API Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene goes and a new, empty one takes its place: every node (deleted ones too) and
    // figure is destroyed; time, range, counters, progress and animate mode start afresh.
    void Reset();

    // The host's interfaces over this scene.
    IHostApp& App();
    IUtilityPanel& UtilityPanel();

    // ---- The tree ----
    Node* Root() const { return root_; }
    // A plain node below parent (the root when none), with a transform controller unless
    // withController is false.
    Node* CreateNode(const std::string& name, Node* parent = nullptr, bool withController = true);
    BipedRig* CreateBiped(const std::string& rootName,
                          const BipedOptions& options = BipedOptions());
    // Detaches the node, with its subtree, from the scene. Like the host's undo it keeps the
    // nodes alive (and their figure working) until the scene goes. The root cannot be deleted.
    void DeleteNode(Node* node);
    // The first node in the scene, depth first from the root, whose name is exactly name.
    Node* FindNode(const std::string& name) const;
    void ClearSelection();

    // ---- Time ----
    TimeTicks Time() const { return time_; }
    // Moving the slider to another time ends every value held without a key (Track.h).
    void SetTime(TimeTicks t);
    uint64_t TimeEpoch() const { return timeEpoch_; }
    TimeRange AnimationRange() const { return range_; }
    void SetAnimationRange(TimeRange range) { range_ = range; }

    // ---- Animate mode ----
    bool AnimateModeOn() const { return animate_; }
    void SetAnimateMode(bool on) { animate_ = on; }
    void SuspendAnimate();
    void ResumeAnimate();

    // ---- What the host was asked to do ----
    Progress& ProgressDisplay() { return progress_; }
    int RedrawCount() const { return redraws_; }
    TimeTicks LastRedrawTime() const { return lastRedrawTime_; }
    int LastRedrawCode() const { return lastRedrawCode_; }
    int KeyPassBegins() const { return keyPassBegins_; }
    int KeyPassEnds() const { return keyPassEnds_; }
    int CloseUtilityCount() const { return closeUtility_; }

private:
    friend class HostAppImpl;
    friend class UtilityPanelImpl;

    Node* Adopt(std::unique_ptr<Node> node, Node* parent);
    void Attach(Node* node, Node* parent);

    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::unique_ptr<BipedRig>> rigs_;
    Node* root_ = nullptr;
    TimeTicks time_ = 0;
    uint64_t timeEpoch_ = 0;
    TimeRange range_ = kDefaultAnimationRange;
    bool animate_ = false;
    std::vector<bool> suspended_;
    Progress progress_;
    int redraws_ = 0;
    TimeTicks lastRedrawTime_ = 0;
    int lastRedrawCode_ = 0;
    int keyPassBegins_ = 0;
    int keyPassEnds_ = 0;
    int closeUtility_ = 0;
    std::unique_ptr<IHostApp> app_;
    std::unique_ptr<IUtilityPanel> utilityPanel_;
};

// The process's scene.
OSTRA_HOST_API Scene& TheScene();

}  // namespace ostra::standin
