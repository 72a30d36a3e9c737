// The Biped bone model: names, hierarchy and the reset and calibration rotations to the bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "retarget/BoneModel.h"
#include "retarget/CBone.h"

using namespace ostra::retarget;

namespace {

// One expected quaternion. The type is the index into the table under test, so rows may stand in
// any order. The components stay as text until ExpectBits parses them, which keeps the digits
// printable in a failure message.
struct Row {
    int type;
    const char* x;
    const char* y;
    const char* z;
    const char* w;
};

// The values as the rig's documentation gives them, in decimal.
const Row kReset[] = {
    {0, "0", "0", "0.707105994", "0.707107008"},
    {1, "0.707107008", "-0.000282037014", "0.707107008", "0.00028104501"},
    {2, "0.707107008", "-0.000282037014", "0.707107008", "0.00028104501"},
    {3, "0.707107008", "-0.000282037014", "0.707107008", "0.00028104501"},
    {4, "0.707107008", "0", "0.707107008", "0"},
    {5, "0", "0", "0", "1"},
    {6, "0", "-0.670883", "0", "0.741563976"},
    {7, "0.0669770017", "-0.667531013", "0.0740322992", "0.737859011"},
    {8, "0.568916023", "-0.524531007", "-0.419458002", "0.474611998"},
    {9, "0", "1", "0", "0"},
    {10, "0", "-0.741563976", "0", "0.670881987"},
    {11, "0.0740334019", "-0.737859011", "0.0669760033", "0.667531013"},
    {12, "-0.419456989", "-0.474611998", "0.568915009", "0.52453202"},
    {13, "0.706223011", "-0.0353401005", "-0.706223011", "-0.0353411995"},
    {17, "0.706223011", "-0.0353401005", "-0.706223011", "-0.0353411995"},
    {14, "-0.706223011", "-0.0353410989", "0.706223011", "-0.0353401005"},
    {18, "-0.706223011", "-0.0353410989", "0.706223011", "-0.0353401005"},
    {15, "0.707107008", "0", "-0.707107008", "0"},
    {19, "0.707107008", "0", "-0.707107008", "0"},
    {16, "-0.5", "0.5", "0.5", "0.5"},
    {20, "-0.5", "0.5", "0.5", "0.5"},
};

// Types 14 and 18 share a reset row but differ here in the small y and w terms (4.80210986e-07
// against 4.8507502e-07 in y), so one can't be copied from the other. Types 13 and 17 do match.
const Row kCalib[] = {
    {0, "0.000318080012", "0.000318080012", "-0.707105994", "-0.707107008"},
    {1, "-0.707107008", "0.000282021007", "-0.707107008", "-0.000281029003"},
    {2, "-0.707107008", "0.000222468007", "-0.707107008", "-0.000221476002"},
    {3, "-0.707107008", "4.96097982e-07", "-0.707107008", "4.95992992e-07"},
    {4, "-0.707107008", "0.000318080012", "-0.707107008", "-0.000318080012"},
    {5, "-8.42431982e-05", "5.91114033e-11", "1.8726199e-12", "-1"},
    {6, "0.000449103012", "1.57779994e-08", "-3.49704016e-11", "-1"},
    {7, "0.000449114013", "-7.63399015e-08", "4.48773996e-09", "-1"},
    {8, "-0.706507027", "-2.33082005e-07", "-5.03831998e-08", "-0.707705975"},
    {9, "1.87454002e-12", "-1", "8.42431982e-05", "-5.91119029e-11"},
    {10, "1.57854008e-11", "1", "0.000450574997", "-1.09064997e-08"},
    {11, "-1.21605002e-08", "-1", "-0.00045058399", "-6.81375028e-08"},
    {12, "-2.47034997e-08", "-0.707706988", "0.706506014", "3.67144992e-07"},
    {13, "-0.707107008", "-4.94373978e-07", "0.707107008", "4.9173201e-07"},
    {17, "-0.707107008", "-4.94373978e-07", "0.707107008", "4.9173201e-07"},
    {14, "0.707107008", "4.80210986e-07", "-0.707107008", "-5.10454015e-07"},
    {18, "0.707107008", "4.8507502e-07", "-0.707107008", "-5.0483402e-07"},
    // Feet and toes calibrate to their reset rows.
    {15, "0.707107008", "0", "-0.707107008", "0"},
    {19, "0.707107008", "0", "-0.707107008", "0"},
    {16, "-0.5", "0.5", "0.5", "0.5"},
    {20, "-0.5", "0.5", "0.5", "0.5"},
};

// Compares the bit patterns, because float equality would let -0 pass for 0: a "0" row parses to
// +0 and accepts nothing else. The decimal goes through strtof to the float it denotes, and memcpy
// reads the bits without breaking the aliasing rules.
void ExpectBits(float actual, const char* decimal, const char* what, int type) {
    const float expected = std::strtof(decimal, nullptr);
    uint32_t a, e;
    std::memcpy(&a, &actual, sizeof a);
    std::memcpy(&e, &expected, sizeof e);
    EXPECT_EQ(a, e) << what << " of type " << type << ": " << actual << " vs " << decimal;
}

// The row count is checked before the table is read, and a mismatch ends the function there. The
// count stands for full coverage only while each type has exactly one row, so a new bone needs a
// row of its own in both lists.
void ExpectTable(const Quat* table, const Row* rows, size_t n, const char* name) {
    ASSERT_EQ(n, static_cast<size_t>(kBoneCount)) << name;
    for (size_t i = 0; i < n; ++i) {
        const Row& r = rows[i];
        const Quat& q = table[r.type];
        ExpectBits(q.x, r.x, "x", r.type);
        ExpectBits(q.y, r.y, "y", r.type);
        ExpectBits(q.z, r.z, "z", r.type);
        ExpectBits(q.w, r.w, "w", r.type);
    }
}

TEST(BoneModel, ResetAndCalibrationRowsAreTheRigsValuesToTheBit) {
    ExpectTable(ResetRotations, kReset, sizeof kReset / sizeof kReset[0], "ResetRotations");
    ExpectTable(CalibRotations, kCalib, sizeof kCalib / sizeof kCalib[0], "CalibRotations");
}

// Types outside the table, such as 21 and -1, must give an empty string; EXPECT_STREQ would fail
// on a null pointer.
TEST(BoneModel, NamesAndHierarchy) {
    EXPECT_STREQ(BoneName(0), "Pelvis");
    EXPECT_STREQ(BoneName(8), "L Hand");
    EXPECT_STREQ(BoneName(20), "R Toe0");
    EXPECT_STREQ(BoneName(21), "");
    EXPECT_STREQ(BoneName(-1), "");
    // Every child names its parent back, and only the Pelvis has none.
    int children = 0;
    for (int t = 0; t < kBoneCount; ++t) {
        // A negative parent marks the root, and both sides have to agree: the Pelvis has none and
        // any other bone has one.
        EXPECT_EQ(kBoneTable[t].parent < 0, t == BonePelvis) << t;
        for (int i = 0; i < kBoneTable[t].childCount; ++i) {
            EXPECT_EQ(kBoneTable[kBoneTable[t].children[i]].parent, t) << t;
            ++children;
        }
    }
    // The loop only proves that listed children point back. The total catches a bone that has a
    // parent but is missing from that parent's list: 21 bones with one root make 20 links.
    EXPECT_EQ(children, kBoneCount - 1);
    // The position in a child list is fixed too, not just the membership.
    EXPECT_EQ(kBoneTable[BoneSpine2].children[1], BoneLClavicle);
    EXPECT_EQ(kBoneTable[BonePelvis].children[2], BoneRThigh);
}

// Only the reset rotation comes from a table. The calibration starts as the identity, not as the
// bone's CalibRotations row, and the links to parent, node and children start empty.
TEST(BoneModel, NewBoneStartsAtItsResetRow) {
    const CBone hand(BoneLHand);
    EXPECT_EQ(hand.ResetRotation, ResetRotations[BoneLHand]);
    EXPECT_EQ(hand.CalibRotation, Quat(0, 0, 0, 1));
    EXPECT_EQ(hand.Length, 1.0f);
    EXPECT_EQ(hand.LastPosition, Point3(0, 0, 0));
    EXPECT_EQ(hand.Parent, nullptr);
    EXPECT_EQ(hand.Node, nullptr);
    EXPECT_EQ(hand.ChildCount, 0);
    // A type outside the table falls back to the identity.
    EXPECT_EQ(CBone(21).ResetRotation, Quat(0, 0, 0, 1));
    EXPECT_EQ(CBone(-1).ResetRotation, Quat(0, 0, 0, 1));
}

}  // namespace
