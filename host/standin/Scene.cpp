#include "host/standin/Scene.h"

#include <functional>

namespace ostra::standin {

namespace {

// The class identifier of the stand-in's plain transform controller.
constexpr ClassIdent kPlainControllerClass = {0x51A2D001, 0x00000000};

class PlainController : public ITransformController {
public:
    ClassIdent ClassId() const override { return kPlainControllerClass; }
    IControllerInterface* GetInterface(uint32_t) override { return nullptr; }
};

}  // namespace

// The host's main interface over a scene.
class HostAppImpl : public IHostApp {
public:
    explicit HostAppImpl(Scene& scene) : scene_(scene) {}

    TimeTicks GetTime() override { return scene_.time_; }
    void RedrawViewports(TimeTicks t, int code) override {
        ++scene_.redraws_;
        scene_.lastRedrawTime_ = t;
        scene_.lastRedrawCode_ = code;
    }
    ISceneNode* GetSceneRoot() override { return scene_.root_; }
    int ProgressStart(const char* title, int showPercent, ProgressFunction fn, void* arg) override {
        return scene_.progress_.Start(title, showPercent, fn, arg);
    }
    void ProgressUpdate(int percent, int showPercent, const char* title) override {
        scene_.progress_.Update(percent, showPercent, title);
    }
    int ProgressCancelled() override { return scene_.progress_.Cancelled(); }
    void ProgressEnd() override { scene_.progress_.End(); }
    void BeginKeyPass() override { ++scene_.keyPassBegins_; }
    void EndKeyPass() override { ++scene_.keyPassEnds_; }
    TimeRange GetAnimationRange() override { return scene_.range_; }
    void SetAnimationRange(TimeRange range) override { scene_.range_ = range; }

private:
    Scene& scene_;
};

class UtilityPanelImpl : public IUtilityPanel {
public:
    explicit UtilityPanelImpl(Scene& scene) : scene_(scene) {}
    void CloseUtility() override { ++scene_.closeUtility_; }

private:
    Scene& scene_;
};

Scene::Scene() {
    Reset();
}

Scene::~Scene() = default;

void Scene::Reset() {
    // Destroying a node touches neither its figure nor other nodes.
    nodes_.clear();
    rigs_.clear();
    time_ = 0;
    // Raised rather than zeroed, so an epoch read before the reset doesn't come round again after
    // it.
    ++timeEpoch_;
    range_ = kDefaultAnimationRange;
    animate_ = false;
    suspended_.clear();
    progress_.Reset();
    redraws_ = 0;
    lastRedrawTime_ = 0;
    lastRedrawCode_ = 0;
    keyPassBegins_ = 0;
    keyPassEnds_ = 0;
    closeUtility_ = 0;
    // The old interface objects are destroyed here, so a reference obtained from App or
    // UtilityPanel before a reset must be fetched again.
    app_.reset(new HostAppImpl(*this));
    utilityPanel_.reset(new UtilityPanelImpl(*this));
    // Must be null before Adopt: Attach replaces a null parent with root_, which would otherwise
    // still point at the destroyed old root. With null the new root stays without a parent.
    root_ = nullptr;
    root_ = Adopt(std::unique_ptr<Node>(new Node(*this, "Scene Root")), nullptr);
}

IHostApp& Scene::App() {
    return *app_;
}

IUtilityPanel& Scene::UtilityPanel() {
    return *utilityPanel_;
}

Node* Scene::Adopt(std::unique_ptr<Node> node, Node* parent) {
    Node* n = node.get();
    // The list takes ownership; n stays valid because moving the unique_ptr doesn't move the node.
    nodes_.push_back(std::move(node));
    Attach(n, parent);
    return n;
}

void Scene::Attach(Node* node, Node* parent) {
    if (!parent) {
        parent = root_;
    }
    if (parent) {
        node->parent_ = parent;
        parent->children_.push_back(node);
    }
}

Node* Scene::CreateNode(const std::string& name, Node* parent, bool withController) {
    std::unique_ptr<Node> node(new Node(*this, name));
    if (withController) {
        node->controller_.reset(new PlainController());
    }
    return Adopt(std::move(node), parent);
}

BipedRig* Scene::CreateBiped(const std::string& rootName, const BipedOptions& options) {
    // The scene owns the figure, so the returned pointer is good until the next reset.
    rigs_.emplace_back(new BipedRig(*this, rootName, options));
    return rigs_.back().get();
}

void Scene::DeleteNode(Node* node) {
    if (!node || node == root_ || node->deleted_ || &node->scene_ != this) {
        return;
    }
    // Only the link to the parent is cut. The node keeps its children, so the subtree stays whole
    // but can't be reached from the root, and nodes_ still owns all of it.
    if (Node* parent = node->parent_) {
        auto& siblings = parent->children_;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (*it == node) {
                siblings.erase(it);
                break;
            }
        }
    }
    node->parent_ = nullptr;
    node->selected_ = false;
    node->deleted_ = true;
}

Node* Scene::FindNode(const std::string& name) const {
    // Held in a std::function so that the lambda can call itself. A node is tested before its
    // children, and deleted nodes aren't found because the walk starts at the root.
    std::function<Node*(Node*)> find = [&](Node* n) -> Node* {
        if (n->name_ == name) {
            return n;
        }
        for (Node* c : n->children_) {
            if (Node* r = find(c)) {
                return r;
            }
        }
        return nullptr;
    };
    return find(root_);
}

void Scene::ClearSelection() {
    // Goes through the owning list rather than the tree, so nodes in a detached subtree are
    // deselected as well.
    for (auto& n : nodes_) {
        n->selected_ = false;
    }
}

void Scene::SetTime(TimeTicks t) {
    // Setting the current time again keeps held values. Going from 0 to 160 and back raises the
    // epoch twice, so a value held at 0 doesn't return.
    if (t != time_) {
        time_ = t;
        ++timeEpoch_;
    }
}

void Scene::SuspendAnimate() {
    // A stack lets suspensions nest: with animate on, two calls push true then false, and two
    // resumes restore off, then on.
    suspended_.push_back(animate_);
    animate_ = false;
}

void Scene::ResumeAnimate() {
    if (suspended_.empty()) {
        return;
    }
    animate_ = suspended_.back();
    suspended_.pop_back();
}

Scene& TheScene() {
    // Built on the first call and shared by later ones.
    static Scene scene;
    return scene;
}

}  // namespace ostra::standin
