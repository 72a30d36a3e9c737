// The scene commands and what a script reads back, without the module.
#if !defined(_WIN32)
#include <cairo.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/standin/BipedRig.h"
#include "ostra-host/HostFixture.h"

namespace ostra::hostapp {
namespace {

using ostra::standin::TheScene;

// Runs short scripts through the fixture's Run and checks them from two sides: the lines they
// print, parsed by Lines, and the state left in TheScene. Within a test the scene carries over
// from one Run to the next, while Lines gives only what was printed since it was last asked. The
// tests go from building a scene and reading poses and keys, through lines that must fail with an
// exact message in err, to rendered pictures whose pixels are counted by colour. The picture test
// needs cairo and is left out on Windows.
TEST_F(HostTest, BuildsTheSceneAScriptDescribes) {
    ASSERT_TRUE(
        Run("biped Dancer\n"
            "biped Walker notoes\n"
            "node Prop 10 -20.5 30\n"
            "node Origin\n"
            "select \"Dancer L Hand\"\n"
            "time 96\n"
            "range -48 4800\n"
            "time\n"
            "range\n"))
        << err.str();
    ASSERT_NE(TheScene().FindNode("Dancer R Toe0"), nullptr);
    EXPECT_EQ(TheScene().FindNode("Walker R Toe0"), nullptr);
    // The foot shows that notoes drops the toes alone and not the end of the leg.
    EXPECT_NE(TheScene().FindNode("Walker R Foot"), nullptr);
    EXPECT_TRUE(TheScene().FindNode("Dancer L Hand")->IsSelected());
    EXPECT_EQ(TheScene().Time(), 96);
    const auto lines = Lines();
    // Of the nine commands only the bare "time" and "range" print; given arguments, they set the
    // value silently.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["time"].number, 96);
    EXPECT_EQ(lines[1]["start"].number, -48);
    EXPECT_EQ(lines[1]["end"].number, 4800);

    // A plain node stands where it was put, unturned, at every time.
    ASSERT_TRUE(Run("pose Prop\npose Prop -1000\npose Origin\n")) << err.str();
    const auto poses = Lines();
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[0]["node"].text, "Prop");
    // With no time given, pose uses the scene's current time, still 96 from the first script.
    EXPECT_EQ(poses[0]["time"].number, 96);
    EXPECT_EQ(poses[0]["position"].Numbers(), (std::vector<double>{10, -20.5, 30}));
    // Quaternions are printed x, y, z, w, so no rotation has its 1 at the end.
    EXPECT_EQ(poses[0]["rotation"].Numbers(), (std::vector<double>{0, 0, 0, 1}));
    // A pose may be asked for outside the animation range, here before its start at -48.
    EXPECT_EQ(poses[1]["time"].number, -1000);
    EXPECT_EQ(poses[1]["position"].Numbers(), (std::vector<double>{10, -20.5, 30}));
    EXPECT_EQ(poses[2]["position"].Numbers(), (std::vector<double>{0, 0, 0}));

    // Selecting makes the one selection; none clears it; delete takes the node away.
    ASSERT_TRUE(Run("select Prop\n")) << err.str();
    EXPECT_FALSE(TheScene().FindNode("Dancer L Hand")->IsSelected());
    EXPECT_TRUE(TheScene().FindNode("Prop")->IsSelected());
    ASSERT_TRUE(Run("select none\ndelete Prop\n")) << err.str();
    EXPECT_EQ(TheScene().FindNode("Prop"), nullptr);
}

TEST_F(HostTest, PoseOfABipedBoneFollowsTheRig) {
    ASSERT_TRUE(Run("biped Dancer\npose \"Dancer L Hand\" 0\npose Dancer\n")) << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // A new Biped stands on its root at (0, 0, 95) facing -y, its left towards +x, arms
    // hanging: the left hand hangs 3 + 15 cm to the left, 53 cm below the shoulder at 131 cm.
    const std::vector<double> hand = lines[0]["position"].Numbers();
    // From the figures above: x = 3 + 15 = 18 and z = 131 - 53 = 78.
    const std::vector<double> expected = {18, 0, 78};
    ASSERT_EQ(hand.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(hand[i], expected[i], 1e-4) << i;
    }
    // Its rotation turns local x (along the arm) straight down under the left-hand rule.
    const std::vector<double> q = lines[0]["rotation"].Numbers();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[0], 0.0, 1e-6);
    // A quarter turn about y, as sin 45° = cos 45° = 0.7071. Under the right-hand rule the same
    // four numbers would turn x straight up, so the sign matters.
    EXPECT_NEAR(q[1], -0.707106781, 1e-6);
    EXPECT_NEAR(q[2], 0.0, 1e-6);
    EXPECT_NEAR(q[3], 0.707106781, 1e-6);
    EXPECT_EQ(lines[1]["position"].Numbers(), (std::vector<double>{0, 0, 95}));
}

TEST_F(HostTest, KeysListEveryKeyWithItsTrackAndValue) {
    ASSERT_TRUE(Run("biped Dancer\nnode Prop 1 2 3\nkeys Prop\nkeys Dancer\n")) << err.str();
    // Both nodes exist, so keys succeeds and prints no line at all for a node without keys.
    EXPECT_TRUE(Lines().empty()) << "nothing keyed yet";

    ostra::standin::Scene& scene = TheScene();
    ostra::standin::Node* prop = scene.FindNode("Prop");
    Matrix3 tm;
    tm.SetRotate(Quat(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    tm.SetTranslate(Point3(4.0f, 5.0f, 6.0f));
    // Prop gets its key because its transform is set while animate mode is on. The mode is off
    // again before the rig calls, which make their keys at the time they are given.
    scene.SetAnimateMode(true);
    prop->SetNodeTransform(48, tm);
    scene.SetAnimateMode(false);
    ostra::standin::BipedRig* rig = scene.FindNode("Dancer")->Biped();
    // The position key is later than both rotation keys, yet is expected first: keys are listed
    // track by track, and by time only within a track.
    rig->SetPosition(Point3(1.0f, 2.0f, 90.0f), 96, rig->Root(), 1);
    rig->SetRotation(Quat(0.0f, 0.0f, 0.0f, 1.0f), 0, rig->Root(), 1);
    rig->SetRotation(Quat(0.5f, 0.5f, 0.5f, 0.5f), 48, rig->Root(), 1);

    ASSERT_TRUE(Run("keys Prop\nkeys Dancer\n")) << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].order, (std::vector<std::string>{"node", "track", "time", "value"}));
    EXPECT_EQ(lines[0]["node"].text, "Prop");
    EXPECT_EQ(lines[0]["track"].text, "transform");
    EXPECT_EQ(lines[0]["time"].number, 48);
    std::vector<float> rows;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            rows.push_back(tm.m[i][j]);
        }
    }
    // Compared as floats and exactly, so the printed text must carry enough digits to give back
    // the same float. The last three numbers are the translation row, 4 5 6.
    EXPECT_EQ(lines[0]["value"].Floats(), rows) << "the 4x3 matrix row by row";
    EXPECT_EQ(lines[1]["track"].text, "position");
    EXPECT_EQ(lines[1]["time"].number, 96);
    EXPECT_EQ(lines[1]["value"].Numbers(), (std::vector<double>{1, 2, 90}));
    EXPECT_EQ(lines[2]["track"].text, "rotation");
    EXPECT_EQ(lines[2]["time"].number, 0);
    EXPECT_EQ(lines[3]["time"].number, 48);
    EXPECT_EQ(lines[3]["value"].Numbers(), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));

    ASSERT_TRUE(Run("key-counts\n")) << err.str();
    const auto counts = Lines();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0]["node"].text, "Dancer");
    // One position key and two rotation keys. The first time, 0, comes from the rotation track and
    // the last, 96, from the position track, so the span covers both.
    EXPECT_EQ(counts[0]["keys"].number, 3);
    EXPECT_EQ(counts[0]["first"].number, 0);
    EXPECT_EQ(counts[0]["last"].number, 96);
    EXPECT_EQ(counts[1]["node"].text, "Prop");
}

// One script line that must fail, and its message without the "ostra-host: file:line: " prefix,
// which the test adds.
struct FailingLine {
    const char* line;
    const char* error;
};

#if defined(_WIN32)
// Rendering fails for a different reason on each platform, so the case is chosen here and the list
// of cases below stays the same for both.
const FailingLine kRenderFails{
    "render x.png", "this build of ostra-host draws no pictures of the scene (render needs cairo)"};
#else
const FailingLine kRenderFails{
    "render /nonexistent-folder/x.png",
    "cannot write /nonexistent-folder/x.png: the folder /nonexistent-folder does not exist"};
#endif

// Joins the fixture's scene and script runner with a parameter, so each failing line runs as a
// test of its own.
class ScriptErrors : public HostTest, public ::testing::WithParamInterface<FailingLine> {};

// The failing line is named with its number, and nothing after it runs.
TEST_P(ScriptErrors, NameTheLineAndStopThere) {
    // The line under test is the third: the comment line counts towards the number in the message
    // although it does nothing.
    const std::string script =
        std::string("biped Dancer\n# a comment\n") + GetParam().line + "\nnode After\n";
    EXPECT_FALSE(Run(script, "my.osh"));
    EXPECT_EQ(err.str(), std::string("ostra-host: my.osh:3: ") + GetParam().error + "\n");
    // What ran before the failure stays in the scene; it is not rolled back.
    EXPECT_NE(TheScene().FindNode("Dancer"), nullptr);
    EXPECT_EQ(TheScene().FindNode("After"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(
        FailingLine{"frobnicate 1 2", "unknown command \"frobnicate\""},
        FailingLine{"select Nobody", "unknown node \"Nobody\""},
        FailingLine{"pose \"Dancer L Wing\"", "unknown node \"Dancer L Wing\""},
        FailingLine{"keys Nobody", "unknown node \"Nobody\""},
        FailingLine{"delete Nobody", "unknown node \"Nobody\""},
        FailingLine{"biped Dancer", "a node named \"Dancer\" is already in the scene"},
        FailingLine{"biped Other toes",
                    "biped takes \"notoes\" or nothing after the name, not \"toes\""},
        FailingLine{"node Box 1 2", "usage: node NAME [X Y Z]"},
        FailingLine{"node Box 1 two 3", "a coordinate must be a number, not \"two\""},
        FailingLine{"time soon", "a time in ticks must be a whole number, not \"soon\""},
        FailingLine{"time 99999999999",
                    "a time in ticks 99999999999 is out of range (-2147483648 to 2147483647)"},
        FailingLine{"range 10 5", "the range ends before it starts"},
        FailingLine{"select", "usage: select NAME|none"},
        FailingLine{"select \"Dancer", "unterminated double quote"},
        FailingLine{"type 1055 $SIM_COMMAND_PORT", "unknown variable $SIM_COMMAND_PORT"},
        FailingLine{"click 1016", "the panel is not open"},
        FailingLine{"open", "the module is not loaded"}, kRenderFails));

// ---- Pictures ----
#if !defined(_WIN32)

struct Counts {
    // Totals over the whole picture, both views together.
    int left = 0, right = 0, marks = 0;
};

// Pixels near the colours of the left and right bones and of the node marks.
Counts CountColours(const std::string& file, int* width, int* height) {
    Counts c;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    // An unreadable file gives a size of 0 by 0 and no counts, which the caller's checks then
    // report. Cairo returns a surface object even on failure, so it has to be destroyed here too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        *width = *height = 0;
        return c;
    }
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The wanted colour is a fraction of 1: 0.13 becomes 33, and 22 to 44 pass. The three colours
    // lie further apart than this tolerance, so a pixel counts for one of them at most.
    auto near = [](int v, double want) { return std::abs(v - static_cast<int>(want * 255)) < 12; };
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            c.left += near(r, 0.13) && near(g, 0.36) && near(b, 0.80);
            c.right += near(r, 0.80) && near(g, 0.20) && near(b, 0.14);
            c.marks += near(r, 0.10) && near(g, 0.55) && near(b, 0.25);
        }
    }
    cairo_surface_destroy(s);
    return c;
}

TEST_F(HostTest, RenderDrawsTheFiguresAndNodesInTwoViews) {
    const std::string dir = ::testing::TempDir();
    const std::string empty = dir + "ostra_host_empty.png";
    const std::string full = dir + "ostra_host_full.png";
    // The first render comes before anything is in the scene. Its picture must hold none of the
    // three colours, which shows that the later counts come from the figure and the node, not from
    // the background.
    ASSERT_TRUE(
        Run("render " + empty + "\nbiped Dancer\nnode Prop 60 -30 75\nrender " + full + " 480\n"))
        << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["render"].text, full);
    EXPECT_EQ(lines[1]["time"].number, 480);

    int w = 0, h = 0;
    const Counts none = CountColours(empty, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 680);
    EXPECT_EQ(none.left + none.right + none.marks, 0);
    const Counts some = CountColours(full, &w, &h);
    // The limits are only lower bounds, since the exact number of pixels depends on how the edges
    // are drawn.
    EXPECT_GT(some.left, 500) << "left bones, in both views";
    EXPECT_GT(some.right, 500) << "right bones";
    EXPECT_GT(some.marks, 100) << "the node's mark";
    std::remove(empty.c_str());
    std::remove(full.c_str());
}
#endif

}  // namespace
}  // namespace ostra::hostapp
