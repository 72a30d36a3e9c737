// Scripts that drive the module's panel as a user would, against the simulator that the
// script starts in the host's own process (the "sim" command, on free ports).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "host/standin/BipedRig.h"
#include "ostra-host/HostFixture.h"
#include "retarget/CSkeleton.h"
#include "retarget/PoseMath.h"
#include "retarget/PoseTable.h"
#include "retarget/ServerTypes.h"
#include "tools/ostra-host/HostMain.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::hostapp {
namespace {

using ostra::standin::TheScene;

// The fixture for scripts that need the panel: a fresh scene and session from HostTest, with the
// module already loaded. The scripts themselves open the panel.
class PanelScripts : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LoadModule();
    }
};

// The lines that describe one control, in order.
std::vector<Json> Shows(const std::vector<Json>& lines, int id) {
    std::vector<Json> out;
    for (const Json& j : lines) {
        // The test for "kind" comes first because a line without an "id" reads as id 0, and other
        // lines may carry fields of their own.
        if (j.Has("kind") && j["id"].number == id) {
            out.push_back(j);
        }
    }
    return out;
}

// The message-box lines, in order, as "title: text (style, owner)".
std::vector<std::string> Boxes(const std::vector<Json>& lines) {
    std::vector<std::string> out;
    for (const Json& j : lines) {
        if (j.Has("title")) {
            // The style is printed in decimal, so the 0x10 that standard error shows for an error
            // box appears here as 16.
            out.push_back(j["title"].text + ": " + j["text"].text + " (" +
                          std::to_string(static_cast<int>(j["style"].number)) + ", " +
                          j["owner"].text + ")");
        }
    }
    return out;
}

struct ControlDefault {
    int id;
    const char* kind;
    const char* text;  // null: no text
    int checked;       // -1: not a check box or radio
    bool enabled, visible;
    double value;  // spinners; NaN for others
    const char* tooltip;
};

// NaN marks a row without a spinner value. It is unequal even to itself, so the test below has to
// ask std::isnan instead of comparing.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Compares what the script shows of a newly opened panel with a table, one row per control. The
// slot list is checked apart from the table because it has entries and a selection.
TEST_F(PanelScripts, FirstOpeningShowsTheDefaults) {
    ASSERT_TRUE(RunFile("defaults.osh")) << err.str();
    const auto lines = Lines();
    const ControlDefault expected[] = {
        {1050, "custom edit", "127.0.0.1", -1, true, true, kNone, "IP address of this PC"},
        {1051, "custom edit", "127.0.0.1", -1, true, true, kNone,
         "IP address of the PC running Halden/Ostra"},
        {1055, "custom edit", "1510", -1, true, true, kNone, ""},
        {1057, "custom edit", "1511", -1, true, true, kNone, ""},
        {1058, "radio", "Multicast", 1, true, true, kNone, ""},
        {1059, "radio", "Unicast", 0, true, true, kNone, ""},
        {1060, "custom edit", "239.255.42.99", -1, true, true, kNone, ""},
        {1061, "radio", "Halden", 1, true, true, kNone, ""},
        {1062, "radio", "Ostra", 0, true, true, kNone, ""},
        {1016, "push-like check box", "Connect to Halden", 0, true, true, kNone, ""},
        {1008, "spinner", nullptr, -1, true, true, 30, ""},
        {1014, "spinner", nullptr, -1, true, true, 0, ""},
        {1044, "spinner", nullptr, -1, true, true, 0, ""},
        {1046, "spinner", nullptr, -1, true, true, 0, ""},
        {1040, "spinner", nullptr, -1, true, true, 0, ""},
        {1042, "spinner", nullptr, -1, true, true, 100, ""},
        {1049, "spinner", nullptr, -1, true, true, 100, ""},
        {1039, "spinner", nullptr, -1, true, true, 3000, ""},
        {1053, "spinner", nullptr, -1, true, true, 4, ""},
        {1012, "push button", "Select Biped", -1, true, true, kNone, ""},
        {1037, "radio", "No Toes", 1, true, true, kNone, ""},
        {1038, "radio", "With Toes", 0, true, true, kNone, ""},
        {1056, "radio", "Rigid Body", 0, false, false, kNone, ""},
        {1054, "push-like check box", "Record", 0, true, true, kNone, ""},
    };
    for (const ControlDefault& e : expected) {
        SCOPED_TRACE(e.id);
        const auto shown = Shows(lines, e.id);
        // Exactly one line per control: a missing line must stop the test before shown[0] is read,
        // and a second would mean that the script showed the control twice.
        ASSERT_EQ(shown.size(), 1u);
        const Json& j = shown[0];
        EXPECT_EQ(j["kind"].text, e.kind);
        // Whether the field is present is checked as well as its value, since a missing text would
        // otherwise read as an empty one.
        EXPECT_EQ(j.Has("text"), e.text != nullptr);
        if (e.text) {
            EXPECT_EQ(j["text"].text, e.text);
        }
        EXPECT_EQ(j.Has("checked"), e.checked >= 0);
        if (e.checked >= 0) {
            EXPECT_EQ(j["checked"].boolean, e.checked == 1);
        }
        EXPECT_EQ(j["enabled"].boolean, e.enabled);
        EXPECT_EQ(j["visible"].boolean, e.visible);
        if (!std::isnan(e.value)) {
            EXPECT_EQ(j["value"].number, e.value);
        }
        // Tooltips are compared where the table gives one.
        if (e.tooltip[0]) {
            EXPECT_EQ(j["tooltip"].text, e.tooltip);
        }
    }
    const auto combo = Shows(lines, 1011);
    ASSERT_EQ(combo.size(), 1u);
    EXPECT_EQ(combo[0]["kind"].text, "drop-down list");
    const std::vector<std::string> entries = combo[0]["entries"].Texts();
    // Entries 0 to 9 are the Bipeds and 10 to 19 the rigid bodies. The exact count has to hold
    // before entries[9] and entries[10] are read.
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.front(), "Biped 1");
    EXPECT_EQ(entries[9], "Biped 10");
    EXPECT_EQ(entries[10], "Rigid Body 1");
    EXPECT_EQ(entries.back(), "Rigid Body 10");
    EXPECT_EQ(combo[0]["selection"].number, 0);
    EXPECT_TRUE(Boxes(lines).empty());
    EXPECT_EQ(TheScene().CloseUtilityCount(), 1) << "the utility closes in the command panel";
}

TEST_F(PanelScripts, ConnectionFailsThenSucceeds) {
    ASSERT_TRUE(RunFile("connect.osh")) << err.str();
    const auto lines = Lines();
    // The whole list is compared, so an extra box or another order fails too. Style 16 is the
    // error icon and 0 a plain box.
    EXPECT_EQ(Boxes(lines), (std::vector<std::string>{
                                "Error: Unable to connect to server. (16, panel)",
                                "Error: Unable to connect to server. Host not present. (16, panel)",
                                "Halden: Successfully connected to Halden (0, panel)"}));
    const auto button = Shows(lines, 1016);
    // The script shows the button three times, and the checks below follow that order: down after
    // a failure, up again, and down after the success.
    ASSERT_EQ(button.size(), 3u);
    EXPECT_TRUE(button[0]["checked"].boolean) << "a failed connection leaves the button down";
    EXPECT_FALSE(button[1]["checked"].boolean);
    EXPECT_TRUE(button[2]["checked"].boolean);
    // Each box was also shown on standard error as it appeared.
    EXPECT_NE(err.str().find("message box \"Error\" (style 0x10, owner panel): "
                             "Unable to connect to server. Host not present.\n"),
              std::string::npos)
        << err.str();
}

TEST_F(PanelScripts, AttachesABipedByItsHandAndANodeAsARigidBody) {
    ASSERT_TRUE(RunFile("connect-sim.osh")) << err.str();
    // Throws away the output of connecting, so that the next Lines() holds what attach.osh printed
    // and nothing earlier.
    Lines();
    ASSERT_TRUE(RunFile("attach.osh")) << err.str();
    const auto lines = Lines();
    // The first box, with the warning style 48, comes from trying to attach before a node is
    // picked; the other two report the Biped and then the rigid body.
    EXPECT_EQ(Boxes(lines),
              (std::vector<std::string>{
                  "Corvida Motion Capture: Please click on a biped in the 3D view first (48, none)",
                  "Corvida Motion Capture: Biped successfully initialized. (0, none)",
                  "Corvida Motion Capture: Rigid body successfully initialized. (0, none)"}));
    const auto noToes = Shows(lines, 1037);
    // The toe choice is shown twice, first with a Biped slot chosen and then with a rigid-body
    // slot.
    ASSERT_EQ(noToes.size(), 2u);
    EXPECT_TRUE(noToes[0]["checked"].boolean);
    EXPECT_TRUE(noToes[0]["visible"].boolean);
    EXPECT_FALSE(noToes[1]["visible"].boolean) << "a rigid-body slot hides the toe choice";
    const auto select = Shows(lines, 1012);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0]["text"].text, "Select Rigid Body");
    const auto rigid = Shows(lines, 1056);
    ASSERT_EQ(rigid.size(), 1u);
    EXPECT_TRUE(rigid[0]["visible"].boolean);
    EXPECT_TRUE(rigid[0]["checked"].boolean);
    for (const Json& j : Shows(lines, 1014)) {
        EXPECT_EQ(j["value"].number, 0);
    }
    const auto scale = Shows(lines, 1042);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0]["value"].number, 100);
}

// One faulty script line and the message it must give, without the "ostra-host: file:line: " part
// that the test puts in front.
struct ControlError {
    const char* line;
    const char* error;
};

// Joins the panel fixture with a parameter, so each case gets its own scene, session and loaded
// module.
class ControlErrors : public PanelScripts, public ::testing::WithParamInterface<ControlError> {};

TEST_P(ControlErrors, NameTheLineAndTheControl) {
    EXPECT_FALSE(Run(std::string("open\n") + GetParam().line + "\nbiped After\n", "c.osh"));
    // The whole of standard error is compared, so the error must be reported once and nothing else
    // may be written.
    EXPECT_EQ(err.str(), std::string("ostra-host: c.osh:2: ") + GetParam().error + "\n");
    EXPECT_EQ(TheScene().FindNode("After"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlErrors,
    ::testing::Values(
        ControlError{"click 9999", "unknown control 9999"},
        ControlError{"show 1016x", "a control id must be a whole number, not \"1016x\""},
        ControlError{"type 1051", "usage: type ID TEXT"},
        ControlError{"choose 1011 \"Biped 11\"", "control 1011 has no entry \"Biped 11\""},
        ControlError{"choose 1011 20", "control 1011 has no entry \"20\""},
        ControlError{"spin 1016 3", "control 1016 is not a spinner"},
        ControlError{"spin 1008 fast", "a spinner value must be a number, not \"fast\""},
        ControlError{"wait 10 until 9999 checked", "unknown control 9999"},
        ControlError{"click IDC_CONECT", "no panel control is named \"IDC_CONECT\""},
        ControlError{"wait 10 until idc_record checked",
                     "no panel control is named \"idc_record\""},
        ControlError{"wait 10 until 1054 pressed",
                     "a wait can be until checked, unchecked, enabled or disabled, not "
                     "\"pressed\""}));

// A control goes by its number or by its name in the panel's resource ids, in every command.
TEST_F(PanelScripts, ControlsGoByNumberOrByName) {
    ASSERT_TRUE(
        Run("open\nshow IDC_SELECT\nshow 1012\nchoose IDC_SLOT \"Rigid Body 1\"\n"
            "show IDC_SELECT\nspin IDC_ROOT_INDEX_SPIN 3\nshow 1014\n"
            "wait 10 until IDC_RECORD enabled\n"))
        << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["id"].number, 1012);
    EXPECT_EQ(lines[0]["text"].text, lines[1]["text"].text);
    EXPECT_EQ(lines[2]["text"].text, "Select Rigid Body");
    EXPECT_EQ(lines[3]["id"].number, 1014);
    EXPECT_EQ(lines[3]["value"].number, 3);
}

// A person's click on a hidden control does nothing; the script goes on and says so.
TEST_F(PanelScripts, AHiddenControlTakesNoClick) {
    // Run succeeds although a message is written: a click without effect is a notice, not a script
    // error, and the show after it still runs.
    ASSERT_TRUE(Run("open\nclick 1056\nshow 1056\n")) << err.str();
    EXPECT_EQ(err.str(), "ostra-host: a click on control 1056 did nothing: it is hidden\n");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0]["checked"].boolean);
}

// Opening, closing and unloading, as the host does them.
TEST_F(PanelScripts, TheUtilityOpensClosesAndUnloadsAsTheHostDrivesIt) {
    // Opens twice without closing in between. The expected count of 2 comes from the two openings;
    // close-utility adds nothing to it.
    ASSERT_TRUE(Run("open\nopen\nclose-utility\nshow 1016\n")) << err.str();
    EXPECT_EQ(Lines().size(), 1u) << "the host's close leaves the panel working";
    EXPECT_EQ(TheScene().CloseUtilityCount(), 2) << "each opening closes the utility again";
    // Kept as a value to compare with later. Once the panel has closed, the handle must not be
    // used for anything else.
    HWND first = session->Panel();
    ASSERT_NE(first, nullptr);

    // The close box ends the panel; the next opening makes a new one.
    ASSERT_TRUE(Run("close\n")) << err.str();
    EXPECT_EQ(session->Panel(), nullptr);
    // Closing the panel adds one to the two counted above.
    EXPECT_EQ(TheScene().CloseUtilityCount(), 3);
    // The new script name makes this message distinguishable in `err`, which collects the messages
    // of all runs in the test.
    EXPECT_FALSE(Run("show 1016\n", "after-close.osh"));
    EXPECT_NE(err.str().find("after-close.osh:1: the panel is not open"), std::string::npos);
    ASSERT_TRUE(Run("open\n")) << err.str();
    EXPECT_NE(session->Panel(), nullptr);
    EXPECT_NE(session->Panel(), first);

    // Unloading while connected, with the panel open, takes the panel with the module; loading
    // again gives a fresh start.
    ASSERT_TRUE(Run("close\n")) << err.str();
    ASSERT_TRUE(RunFile("connect-sim.osh")) << err.str();
    // The value typed here gives the module some state to lose: after the reload spinner 1008 must
    // read 30 again, as in the table of defaults.
    ASSERT_TRUE(Run("type 1007 50\nunload\n")) << err.str();
    EXPECT_EQ(session->Panel(), nullptr);
    EXPECT_FALSE(Run("open\n", "unloaded.osh"));
    EXPECT_NE(err.str().find("unloaded.osh:1: the module is not loaded"), std::string::npos);
    ASSERT_TRUE(Run("load\nopen\nshow 1016\nshow 1008\n")) << err.str();
    const auto lines = Lines();
    // The output also holds what connect-sim.osh printed, so the two show lines are taken from the
    // end. The size must be checked first, because size() - 2 is unsigned and would wrap round.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_FALSE(lines[lines.size() - 2]["checked"].boolean);
    EXPECT_EQ(lines.back()["value"].number, 30) << "the module's state starts afresh";
}

// ---- Recording ----

// A frame as the simulator streams frame number n, as the client decodes it.
struct StreamedFrame {
    std::unique_ptr<sFrameOfMocapData> frame{new sFrameOfMocapData()};
    // Owns the samples that the skeletons in `frame` point to, so both must live together. Moving
    // a StreamedFrame keeps those pointers good, because the inner vectors hand over their buffers
    // instead of copying them.
    std::vector<std::vector<sRigidBodySample>> segments;
};

// Rebuilds frame n from the simulator's scene instead of receiving it, so a test can ask for any
// frame again and compare it with what the module did with the streamed one.
StreamedFrame SimFrame(const ostra::sim::SimScene& sim, int n) {
    ostra::sim::FrameSample s;
    sim.Capture(n, n, s);
    StreamedFrame f;
    f.frame->frameNumber = n;
    // Copies a sample field by field between the simulator's type and the client's. Fields not
    // named here stay zero from the braces. Segments and rigid bodies go through the same
    // conversion.
    auto record = [](const ostra::sim::RigidBodySample& r) {
        sRigidBodySample out{};
        out.id = r.id;
        out.x = r.position.x, out.y = r.position.y, out.z = r.position.z;
        out.qx = r.qx, out.qy = r.qy, out.qz = r.qz, out.qw = r.qw;
        return out;
    };
    for (const auto& sk : s.skeletons) {
        f.segments.emplace_back();
        for (const auto& seg : sk.segments) {
            f.segments.back().push_back(record(seg));
        }
    }
    f.frame->skeletonCount = static_cast<int>(s.skeletons.size());
    // The pointers are taken after all segments have been added, since a push_back may move a
    // vector's buffer and leave an earlier data() pointer dangling.
    for (size_t i = 0; i < s.skeletons.size(); ++i) {
        f.frame->skeletons[i].id = s.skeletons[i].id;
        f.frame->skeletons[i].rigidBodyCount = static_cast<int>(f.segments[i].size());
        f.frame->skeletons[i].rigidBodies = f.segments[i].data();
    }
    f.frame->rigidBodyCount = static_cast<int>(s.rigidBodies.size());
    for (size_t i = 0; i < s.rigidBodies.size(); ++i) {
        f.frame->rigidBodies[i] = record(s.rigidBodies[i]);
    }
    return f;
}

// Where the Biped's root goes for frame n: its first segment, placed with scales 1 and no
// offsets.
Point3 RootFor(const ostra::sim::SimScene& sim, int n) {
    StreamedFrame f = SimFrame(sim, n);
    // at() throws when the frame has no skeleton or the skeleton no segment, so a scene without a
    // performer fails the test here.
    const ostra::retarget::ScenePose pose =
        ConvertPoseRecord(f.segments.at(0).at(0), ServerHalden, PalluxRotationSenseUnknown);
    // Unit scales and zero offsets match the panel's defaults of 100 and 0.
    return PlaceRootPosition(pose.P, ServerHalden, 1.0f, 1.0f, 0, 0, 0);
}

// The straight-line distance between two points, in scene units.
float Distance(const Point3& a, const Point3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Records a take through the panel and checks it in three stages: the printed keys and the time
// range, then which streamed frame the take began with, then a second retargeting of the same
// frames onto another Biped, whose keys must match bone by bone.
TEST_F(PanelScripts, RecordingWithKeyOneSetsTheRetargetedPoseOfEachStreamedFrame) {
    ASSERT_TRUE(RunFile("connect-sim.osh")) << err.str();
    Lines();
    ASSERT_TRUE(RunFile("record.osh")) << err.str();
    const auto lines = Lines();
    EXPECT_EQ(Boxes(lines),
              (std::vector<std::string>{
                  "Corvida Motion Capture: Biped successfully initialized. (0, none)"}));
    const auto record = Shows(lines, 1054);
    // Shown once while recording and once after it; the two lines for spinner 1039 below are read
    // the same way.
    ASSERT_EQ(record.size(), 2u);
    EXPECT_TRUE(record[0]["checked"].boolean);
    EXPECT_FALSE(record[1]["checked"].boolean) << "the full buffer ended the recording";
    EXPECT_EQ(record[1]["text"].text, "Record");
    const auto frames = Shows(lines, 1039);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0]["enabled"].boolean) << "locked while recording";
    EXPECT_TRUE(frames[1]["enabled"].boolean);

    // The root's keys, as the script printed them: one per stored frame, from time 0, on
    // the 48-tick grid of the streamed frame numbers.
    std::vector<Json> rootPositions, rootRotations, hand;
    for (const Json& j : lines) {
        // Lines without a "node" field read as an empty name and fall through both tests. For the
        // root, any track other than position is put with the rotations, so the count of 30 below
        // also catches a stray track.
        if (j["node"].text == "Dancer") {
            (j["track"].text == "position" ? rootPositions : rootRotations).push_back(j);
        } else if (j["node"].text == "Dancer L Hand") {
            hand.push_back(j);
        }
    }
    ASSERT_EQ(rootPositions.size(), 30u);
    ASSERT_EQ(rootRotations.size(), 30u);
    EXPECT_FALSE(hand.empty());
    for (size_t i = 0; i < rootPositions.size(); ++i) {
        const double t = rootPositions[i]["time"].number;
        // Times may skip a multiple of 48 when a frame was missed, so the checks ask for the grid
        // and a rising order, not for exactly 48 between keys.
        EXPECT_EQ(std::fmod(t, 48), 0) << t;
        EXPECT_EQ(rootRotations[i]["time"].number, t);
        EXPECT_EQ(rootPositions[i]["value"].items.size(), 3u);
        EXPECT_EQ(rootRotations[i]["value"].items.size(), 4u);
        if (i == 0) {
            EXPECT_EQ(t, 0);
        } else {
            EXPECT_GT(t, rootPositions[i - 1]["time"].number);
        }
    }
    // The range ended at 100, before the last key: it now ends one tick past it.
    const Json& range =
        lines[lines.size() - 1 - rootPositions.size() - rootRotations.size() - hand.size()];
    ASSERT_TRUE(range.Has("end")) << "the range line";
    EXPECT_EQ(range["start"].number, 0);
    // Without missed frames the last of 30 keys is at 29 * 48 = 1392 and the range ends at 1393.
    EXPECT_EQ(range["end"].number, rootPositions.back()["time"].number + 1);

    // Which streamed frame came first: the one whose root lies where the first key does.
    ostra::sim::SimScene sim{ostra::sim::SimOptions()};
    const std::vector<float> first = rootPositions[0]["value"].Floats();
    const Point3 firstKey(first[0], first[1], first[2]);
    // Frames from this number on have not been streamed, so the search can stop there.
    const int streamed = session->Sim()->NextFrameNumber();
    int origin = -1;
    float best = 1e30f;
    // Tries each streamed frame and keeps the nearest. The strict comparison keeps the earliest of
    // equal distances.
    for (int n = 0; n < streamed; ++n) {
        const float d = Distance(RootFor(sim, n), firstKey);
        if (d < best) {
            best = d, origin = n;
        }
    }
    // Also protects `origin`: if no frame had been streamed, `best` would still be 1e30 and the
    // test would stop here before the -1 is used.
    ASSERT_LT(best, 1e-3f) << "no streamed frame puts the root where the first key is";

    // The same frames through the retargeting onto a Biped of our own must give the same keys
    // on every bone.
    ostra::standin::BipedRig* ref = TheScene().CreateBiped("Ref");
    CSkeleton skeleton;
    ASSERT_EQ(skeleton.AttachBiped(SkeletonNoToes, 0, ref->Root()), 1);
    // The simulator streams right-hand rotations; the take's 30 walking frames tell so, and
    // the take is keyed in that sense.
    skeleton.SetRotationSense(PalluxRotationSenseRightHand);
    for (const Json& key : rootPositions) {
        const int t = static_cast<int>(key["time"].number);
        // A key's time gives its frame: a key at tick 96 is two frames after the first, origin +
        // 2. Missed frames show as gaps in the times, so they are skipped here too.
        StreamedFrame f = SimFrame(sim, origin + t / 48);
        // The load has to come before ApplyPose. Nothing is handed from one call to the other
        // here, so ApplyPose works on the pose that the load left in the retargeting code.
        LoadPoseFromFrame(ServerHalden, f.frame.get());
        skeleton.ApplyPose(ServerHalden, t, 1);
    }
    ostra::standin::Node* dancer = TheScene().FindNode("Dancer");
    ostra::standin::BipedRig* rig = dancer->Biped();
    int compared = 0;
    for (const char* bone :
         {"",           "Spine",     "Spine2", "Neck",       "Head",       "L Clavicle",
          "L UpperArm", "L ForeArm", "L Hand", "R Clavicle", "R UpperArm", "R ForeArm",
          "R Hand",     "L Thigh",   "L Calf", "L Foot",     "L Toe0",     "R Thigh",
          "R Calf",     "R Foot",    "R Toe0"}) {
        SCOPED_TRACE(bone);
        const auto got = rig->BoneNode(bone)->Keys();
        const auto want = ref->BoneNode(bone)->Keys();
        // Equal counts are required before the loop, which uses one index for both lists.
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            // Track names are C strings, so their characters are compared and not their addresses.
            ASSERT_STREQ(got[k].track, want[k].track);
            ASSERT_EQ(got[k].time, want[k].time);
            for (int v = 0; v < got[k].valueCount; ++v) {
                // The tolerance is 1e-4 for values up to 1 and grows with larger ones: a
                // coordinate of 50 may differ by 0.005.
                ASSERT_NEAR(got[k].value[v], want[k].value[v],
                            1e-4f * std::max(1.0f, std::fabs(want[k].value[v])))
                    << got[k].track << " at " << got[k].time;
            }
            ++compared;
        }
    }
    // Two empty key lists would match each other, so the number of compared keys is checked too.
    // One key for each of the 21 bones at each of 30 frames already makes 630, above the 600 asked
    // for.
    EXPECT_GT(compared, 30 * 20);

    // Placing the hands and feet turned the fore-arms and calves: they carry a key at every
    // key of the take, and their keys change through it.
    std::vector<double> rootTimes;
    for (const Json& key : rootPositions) {
        rootTimes.push_back(key["time"].number);
    }
    for (const char* bone : {"L ForeArm", "R ForeArm", "L Calf", "R Calf"}) {
        const auto keys = rig->BoneNode(bone)->Keys("rotation");
        std::vector<double> times;
        for (const auto& k : keys) {
            times.push_back(k.time);
        }
        // Comparing whole lists of times catches both a missing and an extra key.
        EXPECT_EQ(times, rootTimes) << bone;
        ASSERT_FALSE(keys.empty());
        bool changes = false;
        for (const auto& k : keys) {
            for (int v = 0; v < 4; ++v) {
                // One component of one key that differs from the first key by more than 1e-3 is
                // enough; the bound keeps rounding noise from counting as movement.
                changes = changes || std::fabs(k.value[v] - keys.front().value[v]) > 1e-3f;
            }
        }
        EXPECT_TRUE(changes) << bone << " keeps one rotation through the take";
    }
}

// Cancels the key pass and looks for what a finished one would leave behind: keys after time 0 and
// a longer time range.
TEST_F(PanelScripts, CancellingTheProgressStopsTheKeyPassAtItsFirstCheck) {
    ASSERT_TRUE(RunFile("connect-sim.osh")) << err.str();
    ASSERT_TRUE(
        Run("biped Dancer\n"
            "select Dancer\n"
            "click 1012\n"
            "click 1047\n"
            "range 0 100\n"
            "spin 1053 1\n"
            "spin 1039 10\n"
            "cancel-next-progress\n"
            "click 1054\n"
            "wait 60000 until 1054 unchecked\n"
            "range\n"))
        << err.str();
    const auto lines = Lines();
    EXPECT_EQ(lines.back()["end"].number, 100) << "no key past the range was set";
    for (const ostra::standin::KeyEntry& k : TheScene().FindNode("Dancer")->Keys()) {
        EXPECT_EQ(k.time, 0) << "only the keys that attaching set";
    }
    EXPECT_NE(err.str().find("Setting keys... ["), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(", cancelled\n"), std::string::npos) << err.str();
}

// ---- The program's command line ----

// The key to a script's control ids is the panel's own header, read here as a file: every
// control it names, with its number, and nothing else.
TEST_F(HostTest, TheCommandListGivesEveryControlOfThePanelsHeaderWithItsId) {
    std::ifstream header(std::string(OSTRA_TEST_SCRIPTS) + "/../../../plugin/PanelResource.h");
    ASSERT_TRUE(header.good());
    std::string expected;
    std::string line;
    while (std::getline(header, line)) {
        char name[64];
        int id = 0;
        // Takes lines of the form "#define IDC_CONNECT 1016". Asking for 2 conversions leaves out
        // names without a number, and the width 63 leaves room for the terminating zero in
        // name[64].
        if (std::sscanf(line.c_str(), "#define %63s %d", name, &id) == 2 &&
            std::strncmp(name, "IDC_", 4) == 0)
            expected += std::string("  ") + name + " " + std::to_string(id) + "\n";
    }
    // Makes sure that the header was really read and understood: an empty expectation could
    // otherwise match an empty list.
    ASSERT_NE(expected.find("  IDC_CONNECT 1016\n"), std::string::npos) << expected;

    std::istringstream in;
    std::ostringstream o, e;
    EXPECT_EQ(ostra::hostapp::HostMain({"--commands"}, in, o, e), 0);
    const std::string listed = o.str();
    const size_t key = listed.find("Panel controls (plugin/PanelResource.h)");
    ASSERT_NE(key, std::string::npos) << listed;
    // Compares all that follows the heading's line, so the controls must be the last section of
    // the output and stand in the header's order.
    EXPECT_EQ(listed.substr(listed.find('\n', key) + 1), expected);
}

TEST_F(HostTest, AnUnknownCommandFailsTheProgramWithItsLineNumber) {
    std::istringstream in;
    const std::string script = std::string(OSTRA_TEST_SCRIPTS) + "/unknown.osh";
    std::ostringstream o, e;
    // The program returns 1 when a script command fails; a module that cannot be loaded gives 2,
    // as the next test shows.
    EXPECT_EQ(ostra::hostapp::HostMain({"--module", OSTRA_TEST_MODULE, script}, in, o, e), 1);
    EXPECT_EQ(e.str(), "ostra-host: " + script + ":4: unknown command \"frobnicate\"\n");
    EXPECT_EQ(TheScene().FindNode("NeverMade"), nullptr);
}

TEST_F(HostTest, AModuleThatCannotBeLoadedStopsTheProgramBeforeAnyCommand) {
    // The command is there to show whether the input was run: if it had been, the scene would hold
    // a node named Dancer.
    std::istringstream in("biped Dancer\n");
    std::ostringstream o, e;
    EXPECT_EQ(
        ostra::hostapp::HostMain({"--module", "/nonexistent/libOstraMoCap.so", "-"}, in, o, e), 2);
    EXPECT_NE(e.str().find("ostra-host: cannot load the module /nonexistent/libOstraMoCap.so: "),
              std::string::npos)
        << e.str();
    EXPECT_EQ(TheScene().FindNode("Dancer"), nullptr);

    // A library that is not a plug-in is refused as well.
    std::ostringstream o2, e2;
    // This library does exist, so the refusal has to come from the missing entry point and not
    // from a failed load.
    EXPECT_EQ(ostra::hostapp::HostMain({"--module", OSTRA_TEST_NOT_A_PLUGIN, "-"}, in, o2, e2), 2);
    EXPECT_NE(e2.str().find("is not a plug-in: it has no entry point LibDescription"),
              std::string::npos)
        << e2.str();

    // A bare name means a file in the current folder, not a search of the system's libraries
    // (which would find this one).
    std::ostringstream o3, e3;
#if defined(_WIN32)
    EXPECT_EQ(ostra::hostapp::HostMain({"--module", "ws2_32.dll", "-"}, in, o3, e3), 2);
    EXPECT_NE(e3.str().find("cannot load the module ws2_32.dll: "), std::string::npos) << e3.str();
    // Had the system's own library been found, it would have loaded and been refused for its
    // missing entry point. The absence of that message shows that it was not found.
    EXPECT_EQ(e3.str().find("is not a plug-in"), std::string::npos) << e3.str();
#else
    EXPECT_EQ(ostra::hostapp::HostMain({"--module", "libc.so.6", "-"}, in, o3, e3), 2);
    // The "./" in the message shows that the bare name was turned into a path in the current
    // folder before loading.
    EXPECT_NE(e3.str().find("cannot load the module libc.so.6: ./libc.so.6: "), std::string::npos)
        << e3.str();
#endif
}

// The width and height a PNG file's header gives, or 0 and 0.
std::pair<int, int> PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4)) {
        return {0, 0};
    }
    auto big = [&](int at) {
        // PNG stores numbers with the highest byte first: 00 00 03 2D is 3 * 256 + 45 = 813.
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    return {big(16), big(20)};
}

TEST_F(PanelScripts, SnapshotIntoAFolderThatIsNotThereNamesTheFolder) {
    std::string into = ::testing::TempDir() + "ostra-no-such-folder/panel.png";
    // A backslash would be taken as an escape in the script, so the path is given with forward
    // slashes, which Windows accepts as well.
    std::replace(into.begin(), into.end(), '\\', '/');
    EXPECT_FALSE(Run("open\nsnapshot " + into + "\n"));
    // The folder without its closing slash, as the message prints it.
    const std::string folder = into.substr(0, into.rfind('/'));
    EXPECT_EQ(err.str(), "ostra-host: test.osh:2: cannot write " + into + ": the folder " + folder +
                             " does not exist\n");
}

TEST_F(PanelScripts, SnapshotTakesThePanelAsTheTemplateLaysItOut) {
    // Without a panel the command fails and prints no output line, which the count of one line
    // after the second run depends on.
    EXPECT_FALSE(Run("snapshot x.png\n"));
    EXPECT_EQ(err.str(), "ostra-host: test.osh:1: the panel is not open\n");

    // A script word takes a backslash as an escape: the path goes with forward slashes.
    std::string file = ::testing::TempDir() + "ostra_host_panel.png";
    std::replace(file.begin(), file.end(), '\\', '/');
    ASSERT_TRUE(Run("open\nsnapshot " + file + "\n")) << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["snapshot"].text, file);
    // Template 101 is 170 by 488 dialog units.
    const std::pair<int, int> size = PngSize(file);
#if defined(_WIN32)
    // The panel's window: its client area as the template's units map on this system, with
    // the frame and caption that its style gives.
    HWND panel = session->Panel();
    RECT r{0, 0, 170, 488};
    // Converts the rectangle in place from dialog units to pixels, using the font of this panel.
    ASSERT_TRUE(MapDialogRect(panel, &r));
    // Grows the client rectangle by the frame and caption. Its left and top can become negative,
    // so the sizes below are differences and not just right and bottom. FALSE means that the
    // window has no menu.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(panel, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(panel, GWL_EXSTYLE)));
    EXPECT_EQ(size.first, r.right - r.left);
    EXPECT_EQ(size.second, r.bottom - r.top);
#else
    // The stand-in's font has base units of 6 by 13 pixels for 4 by 8 units; the caption is
    // drawn above the client area, 20 pixels high.
    EXPECT_EQ(size.first, 255);
    EXPECT_EQ(size.second, 793 + 20);
#endif
    std::remove(file.c_str());
}

}  // namespace
}  // namespace ostra::hostapp
