// The rotation sense in the plug-in, for Halden, Ostra without and with toes, each served by a
// server of either sense: the key pass measures the take from its own frames, so a walk keys the
// same bone positions under both senses, a figure turned a quarter turn faces where the streamed
// figure faces, and a figure at rest or a stream of props alone stays unknown (the formula as
// written). The live preview switches to the sense the client measured.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "retarget/BoneModel.h"
#include "retarget/PoseMath.h"
#include "retarget/PoseTable.h"
#include "tests/plugin/SessionFixture.h"
#include "tests/retarget/SceneVector.h"
#include "tests/sim/SimStream.h"

using namespace ostra::retarget;

namespace ostra::plugin {
namespace {

using ostra::sim::App;
using ostra::sim::RotationSense;
using namespace scenevec;

constexpr double kPi = 3.14159265358979323846;

struct Case {
    App app;
    bool toes;
    RotationSense sense;
};

std::string NameOf(const Case& c) {
    return std::string(c.app == App::Halden ? "Halden"
                       : c.toes             ? "OstraToes"
                                            : "Ostra") +
           (c.sense == RotationSense::LeftHand ? "LeftHand" : "RightHand");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return NameOf(info.param);
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << NameOf(c);
}

int SenseCode(RotationSense s) {
    return s == RotationSense::LeftHand ? PalluxRotationSenseLeftHand
                                        : PalluxRotationSenseRightHand;
}

// A Hamilton quaternion (x, y, z, w) turning column vectors by the right-hand rule.
struct Q {
    double x = 0, y = 0, z = 0, w = 1;
};
V Turn(Q q, V v) {
    const V u{q.x, q.y, q.z};
    const V t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}

class SenseSession : public SessionTest, public ::testing::WithParamInterface<Case> {
protected:
    // The server answers with the layout's model and streams nothing: the test plays the
    // frames through the data callback, as the client's data thread hands them over.
    void StartLayout(int skeletons = 1, int rigidBodies = 1) {
        options = ServerOptions(GetParam().app);
        options.toes = GetParam().toes;
        options.rotationSense = GetParam().sense;
        options.skeletons = skeletons;
        options.rigidBodies = rigidBodies;
        options.drop = 1.0;
        StartServer(options);
        stream = std::make_unique<ostra::sim::SimStream>(options);
        ASSERT_NE(stream->Model(), nullptr);
        ConnectOk();
        Click(GetParam().app == App::Ostra && !GetParam().toes ? IDC_NO_TOES : IDC_WITH_TOES);
    }
    bool Halden() const { return GetParam().app == App::Halden; }

    // Records `count` frames with key 1 from `play(i)` and lets the key pass set them.
    template <class Play>
    void KeyTake(int count, Play play) {
        Scene().SetAnimationRange({0, 100});
        if (bPaused) {
            Click(IDC_PAUSE);
        }
        Type(IDC_FRAMES_EDIT, std::to_string(count));
        Type(IDC_KEY_EDIT, "1");
        ASSERT_TRUE(Click(IDC_RECORD));
        for (int i = 0; i < count; ++i) {
            sFrameOfMocapData* frame = play(i);
            ASSERT_NE(frame, nullptr);
            DataCallback(frame, nullptr);
        }
        ui::PumpMessages();
        if (Checked(IDC_RECORD)) {
            ASSERT_TRUE(Click(IDC_RECORD));  // raised: the key pass runs
        }
        ASSERT_FALSE(Checked(IDC_RECORD));
    }

    // The simulator's walk at frame index i, in the server's sense.
    sFrameOfMocapData* Walk(int i) { return stream->Frame(i, i); }

    // The server's rest pose (segment positions summed from the model's offsets), turned about
    // the vertical through the hips by `degrees`, counter-clockwise seen from above, as the
    // server streams it; `degrees` 0 is the figure at rest.
    sFrameOfMocapData* Turned(int frameNumber, double degrees) {
        sFrameOfMocapData* frame = Walk(0);  // the counts and ids, then every segment replaced
        frame->frameNumber = frameNumber;
        const sSkeletonDef& def = *Skeleton();
        const double h = degrees * kPi / 360.0;
        Q turn{0, std::sin(h), 0, std::cos(h)};
        Q streamed = turn;
        if (GetParam().sense == RotationSense::LeftHand) {
            streamed.y = -streamed.y;
        }
        std::vector<V> at(static_cast<size_t>(def.rigidBodyCount));
        for (int s = 0; s < def.rigidBodyCount; ++s) {
            const sRigidBodyDef& seg = def.rigidBodies[s];
            at[static_cast<size_t>(s)] = V{seg.x, seg.y, seg.z};
            for (int p = 0; p < s; ++p) {
                if (def.rigidBodies[p].id == seg.secondId) {
                    at[static_cast<size_t>(s)] =
                        at[static_cast<size_t>(s)] + at[static_cast<size_t>(p)];
                }
            }
        }
        sSkeletonSample& sk = frame->skeletons[0];
        for (int s = 0; s < sk.rigidBodyCount; ++s) {
            const V p = at[0] + Turn(turn, at[static_cast<size_t>(s)] - at[0]);
            sRigidBodySample& r = sk.rigidBodies[s];
            r.x = static_cast<float>(p.x), r.y = static_cast<float>(p.y),
            r.z = static_cast<float>(p.z);
            r.qx = 0, r.qy = static_cast<float>(streamed.y), r.qz = 0;
            r.qw = static_cast<float>(streamed.w);
        }
        return frame;
    }
    const sSkeletonDef* Skeleton() const {
        const sDataDescriptions* model = stream->Model();
        for (int i = 0; i < model->descriptionCount; ++i) {
            if (model->entries[i].type == DESC_SKELETON) {
                return static_cast<const sSkeletonDef*>(model->entries[i].def);
            }
        }
        return nullptr;
    }
    // Where the segment named `name` is streamed in `frame`, in the scene's axes (the
    // server's position rule; lengths do not matter here).
    V StreamedAt(const sFrameOfMocapData& frame, const char* name) const {
        const sSkeletonDef& def = *Skeleton();
        for (int s = 0; s < def.rigidBodyCount; ++s) {
            if (std::string(def.rigidBodies[s].name) == name) {
                const sRigidBodySample& r = frame.skeletons[0].rigidBodies[s];
                return Halden() ? V{r.x, -r.z, r.y} : V{-r.x, r.z, r.y};
            }
        }
        ADD_FAILURE() << "no segment " << name;
        return {};
    }

    ostra::sim::SimOptions options;
    std::unique_ptr<ostra::sim::SimStream> stream;
};

V Horizontal(V v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y);
    return {v.x / n, v.y / n, 0};
}

// Every bone's position at every key of the take.
std::vector<V> KeyedPositions(standin::BipedRig* rig, int keys) {
    std::vector<V> out;
    for (int k = 0; k < keys; ++k) {
        for (int b = 0; b < kBoneCount; ++b) {
            out.push_back(Of(rig->QueryPosition(48 * k, rig->BoneNode(b == 0 ? "" : BoneName(b)))));
        }
    }
    return out;
}

// The same walk keyed from a server of the case's sense and then from one of the other sense
// lands every bone in the same place at every key: each take is keyed in the sense measured
// from its own frames, the second measured anew.
TEST_P(SenseSession, TheWalkKeysTheSameBonePositionsUnderBothSenses) {
    StartLayout();
    std::vector<V> keyed[2];
    const RotationSense first = GetParam().sense;
    const RotationSense second =
        first == RotationSense::LeftHand ? RotationSense::RightHand : RotationSense::LeftHand;
    for (RotationSense sense : {first, second}) {
        options.rotationSense = sense;
        stream = std::make_unique<ostra::sim::SimStream>(options);
        standin::BipedRig* rig = AttachBiped(sense == RotationSense::LeftHand ? "Left" : "Right");
        KeyTake(60, [&](int i) { return Walk(100 + i); });
        EXPECT_EQ(ThePlugin.Skeletons[0]->RotationSense(), SenseCode(sense));
        keyed[sense == RotationSense::LeftHand] = KeyedPositions(rig, 60);
    }
    ASSERT_EQ(keyed[0].size(), keyed[1].size());
    double worst = 0;
    for (size_t i = 0; i < keyed[0].size(); ++i) {
        worst = std::max(worst, Length(keyed[0][i] - keyed[1][i]));
    }
    EXPECT_LT(worst, 0.01) << "cm";
}

// A still figure turned a quarter turn to its left: the keyed Biped faces that way too, its
// left upper arm and thigh on the side where the streamed ones are.
TEST_P(SenseSession, AFigureTurnedAQuarterTurnFacesWhereTheStreamedFigureFaces) {
    StartLayout();
    standin::BipedRig* rig = AttachBiped();
    KeyTake(40, [&](int i) { return Turned(i, 90.0); });
    EXPECT_EQ(ThePlugin.Skeletons[0]->RotationSense(), SenseCode(GetParam().sense));
    const sFrameOfMocapData& frame = *Turned(0, 90.0);
    const V hip = StreamedAt(frame, Halden() ? "Hips" : "Hip");
    const V root = Of(rig->QueryPosition(0, rig->Root()));
    struct Side {
        const char* bone;
        const char* segment;
    };
    const std::vector<Side> sides = {
        {"L UpperArm", Halden() ? "LUpperArm" : "LUArm"},
        {"R UpperArm", Halden() ? "RUpperArm" : "RUArm"},
        {"L Thigh", "LThigh"},
        {"R Thigh", "RThigh"},
    };
    for (const Side& s : sides) {
        const V streamed = Horizontal(StreamedAt(frame, s.segment) - hip);
        const V keyed = Horizontal(Of(rig->QueryPosition(0, rig->BoneNode(s.bone))) - root);
        EXPECT_GT(Dot(streamed, keyed), 0.95) << s.bone;
    }
}

// At rest both readings agree: the take stays unknown, keyed by the formula as written, and
// the figure stands upright in its T-pose.
TEST_P(SenseSession, AFigureAtRestStaysUnknownAndStandsUpright) {
    StartLayout();
    standin::BipedRig* rig = AttachBiped();
    KeyTake(40, [&](int i) { return Turned(i, 0.0); });
    EXPECT_EQ(ThePlugin.Skeletons[0]->RotationSense(), PalluxRotationSenseUnknown);
    const V root = Of(rig->QueryPosition(0, rig->Root()));
    EXPECT_NEAR(root.z, 95.0, 1.0);
    EXPECT_GT(Of(rig->QueryPosition(0, rig->BoneNode("Head"))).z, root.z + 40.0);
    for (const char* bone : {"L Foot", "R Foot"}) {
        EXPECT_LT(Of(rig->QueryPosition(0, rig->BoneNode(bone))).z, 12.0) << bone;
    }
    const V arm = Of(rig->QueryPosition(0, rig->BoneNode("L Hand"))) -
                  Of(rig->QueryPosition(0, rig->BoneNode("L UpperArm")));
    EXPECT_NEAR(arm.z, 0.0, 1.0) << "arms level";
}

// Props alone cannot tell: the node is keyed by the formula as written, however it turns.
TEST_P(SenseSession, AStreamOfPropsAloneStaysUnknown) {
    StartLayout(0, 1);
    standin::Node* box = AttachNode();
    KeyTake(40, [&](int i) { return Walk(10 * i); });
    EXPECT_EQ(ThePlugin.RigidBodies[0]->RotationSense(), PalluxRotationSenseUnknown);
    // The node's key at the last frame, against both readings of that frame's prop.
    const sFrameOfMocapData& last = *Walk(390);
    ASSERT_EQ(last.rigidBodyCount, 1);
    LoadPoseFromRecords(Halden(), 1, &last.rigidBodies[0]);
    standin::Node* twin[2] = {Scene().CreateNode("AsWritten"), Scene().CreateNode("Conjugate")};
    for (int k = 0; k < 2; ++k) {
        CRigidBody body;
        ASSERT_EQ(body.AttachNode(0, twin[k]), 1);
        body.SetRotationSense(k == 0 ? PalluxRotationSenseUnknown : PalluxRotationSenseRightHand);
        body.ApplyPose(Halden(), 0, 0);
    }
    const Matrix3 got = box->GetNodeTransform(48 * 390);  // frame numbers 0, 10, ... 390
    const Matrix3 asWritten = twin[0]->GetNodeTransform(0), other = twin[1]->GetNodeTransform(0);
    EXPECT_LT(Length(Of(got.GetRow(0)) - Of(asWritten.GetRow(0))), 1e-5);
    EXPECT_GT(Length(Of(got.GetRow(0)) - Of(other.GetRow(0))), 0.1) << "the readings differ";
}

// Live: the simulator streams; once the client has measured the sense, the preview reads the
// rotations in it.
TEST_P(SenseSession, ThePreviewSwitchesToTheMeasuredSense) {
    ostra::sim::SimOptions live = ServerOptions(GetParam().app);
    live.toes = GetParam().toes;
    live.rotationSense = GetParam().sense;
    live.rate = 200;
    live.duration = 20;
    StartServer(live);
    ConnectOk();
    Click(GetParam().app == App::Ostra && !GetParam().toes ? IDC_NO_TOES : IDC_WITH_TOES);
    AttachBiped();
    ASSERT_TRUE(WaitFor([] {
        sRotationSenseReport r{};
        return ThePlugin.Client->GetRotationSense(&r) == 0 && r.sense != PalluxRotationSenseUnknown;
    }));
    sRotationSenseReport r{};
    ThePlugin.Client->GetRotationSense(&r);
    EXPECT_EQ(r.sense, SenseCode(GetParam().sense));
    EXPECT_TRUE(WaitFor([] {
        ui::RunFor(33);  // a tick of the preview timer
        return ThePlugin.Skeletons[0] &&
               ThePlugin.Skeletons[0]->RotationSense() != PalluxRotationSenseUnknown;
    }));
    EXPECT_EQ(ThePlugin.Skeletons[0]->RotationSense(), SenseCode(GetParam().sense));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SenseSession,
                         ::testing::Values(Case{App::Halden, false, RotationSense::RightHand},
                                           Case{App::Halden, false, RotationSense::LeftHand},
                                           Case{App::Ostra, false, RotationSense::RightHand},
                                           Case{App::Ostra, false, RotationSense::LeftHand},
                                           Case{App::Ostra, true, RotationSense::RightHand},
                                           Case{App::Ostra, true, RotationSense::LeftHand}),
                         CaseName);

}  // namespace
}  // namespace ostra::plugin
