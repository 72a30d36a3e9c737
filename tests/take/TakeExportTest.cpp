// pallux-take's writers on small hand-made takes: what a BVH line holds for known turns, the
// hierarchies and takes that cannot be written, and the stream's pace.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/pallux-take/TakeExport.h"

namespace ostra::take {
namespace {

// A two-segment Ostra skeleton: a root and a child 100 mm above it.
TakeMotion TwoSegments() {
    TakeMotion m;
    m.appName = "Ostra";
    m.app = ServerApp::Ostra;
    m.sense = Sense::RightHand;
    SkeletonModel sk;
    sk.name = "Walker1";
    sk.id = 1;
    sk.segments.push_back({"Hip", 0x10001, 0, 0, 900, 0});
    sk.segments.push_back({"Ab", 0x10002, 0x10001, 0, 100, 0});
    m.skeletons.push_back(sk);
    return m;
}

MotionFrame FrameOf(int32_t number, uint64_t micros, Pose root, Pose child) {
    MotionFrame f;
    f.number = number;
    f.micros = micros;
    root.id = 0x10001;
    child.id = 0x10002;
    f.skeletons.push_back({1, {root, child}});
    return f;
}

// The numbers of the motion lines.
std::vector<std::vector<double>> Motion(const std::string& text) {
    std::istringstream in(text.substr(text.find("Frame Time:")));
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

const float kHalf = 0.707106781f;

TEST(TakeExportTest, MotionLinesHoldRootPlaceAndEachJointsTurnAgainstItsParent) {
    TakeMotion m = TwoSegments();
    // Root turned 90 degrees about y; the child turned as the root and another 90 about x:
    // locally, the child turns 90 about x only.
    Pose root{0, 10, 900, -20, 0, kHalf, 0, kHalf};
    Pose child{0, 10, 1000, -20, 0.5, 0.5, -0.5, 0.5};  // y90 * x90
    m.frames.push_back(FrameOf(1, 0, root, child));
    std::string text, error;
    ASSERT_TRUE(ExportBvh(m, {}, text, error)) << error;
    EXPECT_NE(text.find("ROOT Hip"), std::string::npos);
    EXPECT_NE(text.find("JOINT Ab\n  {\n    OFFSET 0.000000 10.000000 0.000000"),
              std::string::npos)
        << text;  // millimetres to centimetres
    const auto rows = Motion(text);
    ASSERT_EQ(rows.size(), 1u);
    // x, y, z in cm; then Z, X, Y rotation of the root and of the child, degrees.
    const std::vector<double> want = {1, 90, -2, 0, 0, 90, 0, 90, 0};
    ASSERT_EQ(rows[0].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(rows[0][i], want[i], 1e-4) << "value " << i;
}

TEST(TakeExportTest, LeftHandQuaternionsTurnTheOtherWay) {
    TakeMotion m = TwoSegments();
    m.sense = Sense::LeftHand;
    m.frames.push_back(FrameOf(1, 0, {0, 0, 900, 0, 0, kHalf, 0, kHalf}, {0, 0, 0, 0, 0, 0, 0, 1}));
    std::string text, error;
    ASSERT_TRUE(ExportBvh(m, {}, text, error)) << error;
    const auto rows = Motion(text);
    EXPECT_NEAR(rows[0][5], -90, 1e-4);  // the root's Y rotation
    // The child does not turn in the world: against its parent it turns back.
    EXPECT_NEAR(rows[0][8], 90, 1e-4);
}

TEST(TakeExportTest, TakesThatCannotBeWrittenAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        void (*spoil)(TakeMotion&, ExportChoice&);
        const char* message;
    };
    const Case cases[] = {
        {"two roots", [](TakeMotion& m, ExportChoice&) { m.skeletons[0].segments[1].parentId = 7; },
         "2 segments without a parent in it"},
        {"a loop of parents",
         [](TakeMotion& m, ExportChoice&) { m.skeletons[0].segments[0].parentId = 0x10002; },
         "0 segments without a parent"},
        {"two segments of one id",
         [](TakeMotion& m, ExportChoice&) { m.skeletons[0].segments[1].id = 0x10001; },
         "two segments of id"},
        {"unknown sense", [](TakeMotion& m, ExportChoice&) { m.sense = Sense::Unknown; },
         "rotation sense cannot be told"},
        {"unknown server", [](TakeMotion& m, ExportChoice&) { m.app = ServerApp::Unknown; },
         "units cannot be told"},
        {"no such skeleton", [](TakeMotion&, ExportChoice& c) { c.skeleton = "Nobody"; },
         "no skeleton named \"Nobody\""},
        {"a segment missing in every frame",
         [](TakeMotion& m, ExportChoice&) { m.frames[0].skeletons[0].segments.pop_back(); },
         "no frame of the take holds every segment"},
        {"models that change", [](TakeMotion& m, ExportChoice&) { m.modelsChange = true; },
         "change part-way"},
    };
    for (const Case& c : cases) {
        TakeMotion m = TwoSegments();
        m.frames.push_back(FrameOf(1, 0, {}, {}));
        ExportChoice choice;
        c.spoil(m, choice);
        std::string text, error;
        EXPECT_FALSE(ExportBvh(m, choice, text, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TakeExportTest, NamedSenseAndServerStandInForWhatTheTakeCannotShow) {
    TakeMotion m = TwoSegments();
    m.app = ServerApp::Unknown;
    m.sense = Sense::Unknown;
    m.frames.push_back(FrameOf(1, 0, {0, 1, 2, 3, 0, 0, 0, 1}, {0, 1, 2, 3, 0, 0, 0, 1}));
    ExportChoice c;
    c.app = ServerApp::Halden;  // metres
    c.sense = Sense::RightHand;
    std::string text, error;
    ASSERT_TRUE(ExportBvh(m, c, text, error)) << error;
    EXPECT_NEAR(Motion(text)[0][0], 100, 1e-4);
    EXPECT_NE(text.find("OFFSET 0.000000 10000.000000 0.000000"), std::string::npos);
}

TEST(TakeExportTest, PaceComesFromArrivalTimesOverRisingFrameNumbers) {
    TakeMotion m = TwoSegments();
    EXPECT_DOUBLE_EQ(FramePeriod(m), 0.01);  // nothing to measure: 1/100 s per number
    // 120 a second, with a lost frame, a repeat and a restart of the numbering.
    const int32_t numbers[] = {10, 11, 13, 13, 14, 2, 3};
    const uint64_t micros[] = {0, 8333, 25000, 25100, 33333, 41667, 50000};
    for (int i = 0; i < 7; ++i)
        m.frames.push_back(FrameOf(numbers[i], micros[i], {}, {}));
    EXPECT_NEAR(1 / FramePeriod(m), 120, 0.5);
    ExportChoice every2;
    every2.every = 2;
    std::string text, error;
    ASSERT_TRUE(ExportBvh(m, every2, text, error)) << error;
    // The repeat counts once: 6 distinct frames, every second one.
    EXPECT_NE(text.find("Frames: 3\n"), std::string::npos) << text;
    const double period = std::stod(text.substr(text.find("Frame Time:") + 11));
    EXPECT_NEAR(period, 2 * FramePeriod(m), 1e-6);
}

TEST(TakeExportTest, CsvTimeGoesOnAfterTheServerCountsAgain) {
    TakeMotion m = TwoSegments();
    // 300 and on, then from 0 after a restart, with a frame 2 numbers late (kept in its place).
    // They arrive 100 a second, the late one just after its successor.
    const int32_t numbers[] = {300, 301, 303, 302, 0, 1, 2};
    const uint64_t micros[] = {0, 10000, 30000, 30500, 40000, 50000, 60000};
    for (int i = 0; i < 7; ++i)
        m.frames.push_back(FrameOf(numbers[i], micros[i], {}, {}));
    std::string text, error;
    ASSERT_TRUE(ExportCsv(m, {}, text, error)) << error;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> times;
    while (std::getline(in, line))
        times.push_back(line.substr(0, line.find(',', line.find(',') + 1)));
    const std::vector<std::string> want = {"300,0.000000", "301,0.010000", "303,0.030000",
                                           "302,0.020000", "0,0.040000",   "1,0.050000",
                                           "2,0.060000"};
    EXPECT_EQ(times, want);
}

TEST(TakeExportTest, NamesThatWouldBreakTheFileAreWrittenSafely) {
    TakeMotion m = TwoSegments();
    m.skeletons[0].segments[0].name = "";
    m.skeletons[0].segments[1].name = "L Up{per}\tArm";
    m.bodies.push_back({"Wand, \"blue\"", 5});
    m.frames.push_back(FrameOf(1, 0, {}, {}));
    std::string bvh, csv, error;
    ASSERT_TRUE(ExportBvh(m, {}, bvh, error)) << error;
    EXPECT_NE(bvh.find("ROOT segment_65537\n"), std::string::npos) << bvh;
    EXPECT_NE(bvh.find("JOINT L_Up_per__Arm\n"), std::string::npos) << bvh;
    ASSERT_TRUE(ExportCsv(m, {}, csv, error)) << error;
    EXPECT_NE(csv.find(",\"Wand, \"\"blue\"\".x\","), std::string::npos) << csv;
}

TEST(TakeExportTest, CsvRowsHoldTheValuesAsSentAndLeaveMissingOnesEmpty) {
    TakeMotion m = TwoSegments();
    m.bodies.push_back({"Prop1", 5});
    MotionFrame f = FrameOf(40, 0, {0, 1.5f, 2, 3, 0, 0, 0, 1}, {0, 4, 5, 6, 0.25f, 0, 0, 1});
    f.bodies.push_back({5, 7, 8, 9, 0, 1, 0, 0});
    m.frames.push_back(f);
    m.frames.push_back(FrameOf(41, 10000, {}, {}));  // the prop was not seen
    std::string text, error;
    ASSERT_TRUE(ExportCsv(m, {}, text, error)) << error;
    std::istringstream in(text);
    std::string header, first, second;
    std::getline(in, header);
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(header.substr(0, 40), "frame,time,Walker1/Hip.x,Walker1/Hip.y,W");
    EXPECT_NE(header.find(",Prop1.qw"), std::string::npos);
    EXPECT_EQ(first, "40,0.000000,1.5,2,3,0,0,0,1,4,5,6,0.25,0,0,1,7,8,9,0,1,0,0");
    EXPECT_EQ(second, "41,0.010000,0,0,0,0,0,0,1,0,0,0,0,0,0,1,,,,,,,");
}

}  // namespace
}  // namespace ostra::take
