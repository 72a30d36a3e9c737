// A recording keys every figure with what the preview showed for the same frames, whatever the
// skeletons' layout: two Bipeds and two rigid bodies, addressed by their live pose-table
// indexes, under Ostra without toes (24 segments in blocks of 26), Ostra with toes and Halden.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "tests/plugin/SessionFixture.h"
#include "tests/plugin/TestFrames.h"

namespace ostra::plugin {
namespace {

using ostra::sim::App;

struct Layout {
    const char* what;
    App app;
    bool toes;
    int segments;  // of each streamed skeleton
    int stride;    // pose-table block of a skeleton
};

const Layout kLayouts[] = {
    {"Ostra without toes", App::Ostra, false, 24, 26},
    {"Ostra with toes", App::Ostra, true, 26, 26},
    {"Halden", App::Halden, false, 21, 21},
};

// The pose of one node at one time.
struct NodePose {
    Point3 position;
    Quat rotation;
};

void Collect(ostra::standin::Node* node, std::vector<ostra::standin::Node*>* nodes) {
    nodes->push_back(node);
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        Collect(node->Child(i), nodes);
    }
}

class RecordLayout : public SessionTest, public ::testing::WithParamInterface<Layout> {
protected:
    // Frame n: two skeletons and two rigid bodies, every record different from every other,
    // each one moving from frame to frame.
    std::unique_ptr<TestFrame> Frame(int n) const {
        const Layout& layout = GetParam();
        auto frame = std::make_unique<TestFrame>(n);
        for (int s = 0; s < 2; ++s) {
            frame->Skeleton(layout.segments, 10.0f * static_cast<float>(s + 1) + 0.01f * n);
            for (int k = 0; k < layout.segments; ++k) {
                sRigidBodySample& r = (*frame)->skeletons[s].rigidBodies[k];
                r.qx = 0.002f * static_cast<float>(n + k) + 0.05f * static_cast<float>(s);
                r.qy = 0.001f * static_cast<float>(k);
                r.qw = 1.0f;
            }
        }
        for (int b = 0; b < 2; ++b) {
            frame->RigidBody(b + 1, 50.0f + 7.0f * static_cast<float>(b) + 0.03f * n);
            (*frame)->rigidBodies[b].qz = 0.004f * static_cast<float>(n) + 0.1f * b;
            (*frame)->rigidBodies[b].qw = 1.0f;
        }
        return frame;
    }

    std::vector<NodePose> Poses(TimeTicks t) const {
        std::vector<NodePose> poses;
        for (ostra::standin::Node* node : nodes) {
            poses.push_back({node->WorldPosition(t), node->WorldRotation(t)});
        }
        return poses;
    }

    std::vector<ostra::standin::Node*> nodes;  // of every figure
};

TEST_P(RecordLayout, KeysOfEveryFigureEqualWhatThePreviewApplied) {
    const Layout& layout = GetParam();
    ostra::sim::SimOptions options = ServerOptions(layout.app);
    options.drop = 1.0;  // the test plays the stream itself
    options.toes = layout.toes;
    options.skeletons = 2;
    options.rigidBodies = 2;
    StartServer(options);
    ConnectOk();
    if (layout.toes) {
        Click(IDC_WITH_TOES);
    }

    // The second Biped and the rigid bodies by their live indexes: after the first block, and
    // after the last one.
    ostra::standin::BipedRig* first = AttachBiped("First", 0);
    ostra::standin::BipedRig* second = AttachBiped("Second", 1);
    Type(IDC_ROOT_INDEX_EDIT, std::to_string(layout.stride));
    ostra::standin::Node* box = AttachNode("Box", 10);
    Type(IDC_ROOT_INDEX_EDIT, std::to_string(2 * layout.stride));
    ostra::standin::Node* ball = AttachNode("Ball", 11);
    Type(IDC_ROOT_INDEX_EDIT, std::to_string(2 * layout.stride + 1));
    ASSERT_EQ(ThePlugin.Skeletons[1]->RootIndex, layout.stride);
    ASSERT_EQ(ThePlugin.RigidBodies[1]->PoseIndex, 2 * layout.stride + 1);
    Collect(first->Root(), &nodes);
    Collect(second->Root(), &nodes);
    nodes.push_back(box);
    nodes.push_back(ball);

    constexpr int kFrames = 6;
    constexpr int kFirstNumber = 300;
    Type(IDC_FRAMES_EDIT, std::to_string(kFrames));
    Type(IDC_KEY_EDIT, "1");
    ASSERT_TRUE(Click(IDC_RECORD));
    ASSERT_TRUE(Recording.IsRecording());

    // Each frame as the preview shows it, at the time its key will have.
    std::vector<std::vector<NodePose>> previewed;
    for (int i = 0; i < kFrames; ++i) {
        DataCallback(Frame(kFirstNumber + i)->get(), nullptr);
        const TimeTicks t = 48 * i;
        Scene().SetTime(t);
        ThePlugin.OnPreviewTimer();
        ASSERT_EQ(bNewFrame.load(), 0);
        previewed.push_back(Poses(t));
    }
    ui::PumpMessages();
    ASSERT_TRUE(Click(IDC_RECORD));  // the key pass

    for (ostra::standin::Node* node : {first->Root(), second->Root()}) {
        EXPECT_EQ(node->Keys("position").size(), static_cast<size_t>(kFrames)) << node->Name();
    }
    for (ostra::standin::Node* node : {box, ball}) {
        EXPECT_EQ(node->Keys("transform").size(), static_cast<size_t>(kFrames)) << node->Name();
    }
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<NodePose> keyed = Poses(48 * i);
        for (size_t k = 0; k < nodes.size(); ++k) {
            SCOPED_TRACE(nodes[k]->Name() + " at frame " + std::to_string(i));
            const NodePose& a = keyed[k];
            const NodePose& b = previewed[static_cast<size_t>(i)][k];
            EXPECT_EQ(a.position.x, b.position.x);
            EXPECT_EQ(a.position.y, b.position.y);
            EXPECT_EQ(a.position.z, b.position.z);
            EXPECT_EQ(a.rotation.x, b.rotation.x);
            EXPECT_EQ(a.rotation.y, b.rotation.y);
            EXPECT_EQ(a.rotation.z, b.rotation.z);
            EXPECT_EQ(a.rotation.w, b.rotation.w);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 if (*c != ' ') {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace ostra::plugin
