// How the stand-in keeps values at times: keys, static values and values held without a key.
#include <vector>

#include "StandinFixture.h"
#include "host/BipedExport.h"

namespace {

using TrackTest = StandinTest;

// Sets values on nodes, directly or through the rig, then reads them at several times and lists
// the keys to tell how they were stored. A set with the key flag or in animate mode writes a key
// at its time. Without either, the value becomes static on an unkeyed track; on a keyed one it
// replaces a key at that very time, or holds until the slider moves. KeyTimes keeps the order in
// which Keys returns the entries, so the tests see their sorting too.
std::vector<TimeTicks> KeyTimes(const ostra::standin::Node& n, const char* track = nullptr) {
    std::vector<TimeTicks> times;
    for (const ostra::standin::KeyEntry& k : n.Keys(track)) {
        times.push_back(k.time);
    }
    return times;
}

TEST_F(TrackTest, SetWithoutKeyOnUnkeyedTrackIsTheStaticValue) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    // The time 500 does not matter here: with no keys on the track, the one static value answers
    // for all times.
    box->SetNodeTransform(500, Translation(1, 2, 3));
    EXPECT_TRUE(box->Keys().empty());
    for (TimeTicks t : {0, 500, 9000}) {
        EXPECT_EQ(box->WorldPosition(t), Point3(1, 2, 3)) << t;
    }
}

TEST_F(TrackTest, AnimateModeWritesOneKeyPerTimeTheLaterReplacing) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    AnimateOn();
    box->SetNodeTransform(96, Translation(1, 0, 0));
    // Written after the key at 96, yet expected first in the list, so keys must be ordered by time
    // and not by when they were set.
    box->SetNodeTransform(0, Translation(5, 0, 0));
    box->SetNodeTransform(96, Translation(2, 0, 0));
    AnimateOff();
    EXPECT_EQ(KeyTimes(*box), (std::vector<TimeTicks>{0, 96}));
    const std::vector<ostra::standin::KeyEntry> keys = box->Keys();
    EXPECT_STREQ(keys[0].track, "transform");
    // Four rows of three numbers. Row 3 starts at index 3 * 3 = 9, which is the x of the
    // translation read below.
    EXPECT_EQ(keys[0].valueCount, 12);
    EXPECT_EQ(keys[1].value[9], 2.0f);  // row 3, x
}

TEST_F(TrackTest, UnkeyedSetOnKeyedTrackReplacesAKeyAtThatTimeOrHoldsUntilTimeChanges) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Bip");
    ostra::standin::Node* hand = rig->BoneNode("L Hand");
    const Quat a(0.1f, 0.2f, 0.3f, 0.9f), b(0.5f, 0.5f, 0.5f, 0.5f), c(0, 0, 1, 0);
    rig->SetRotation(a, 0, hand, 1);
    rig->SetRotation(a, 480, hand, 1);

    rig->SetRotation(b, 0, hand, 0);  // a key at 0: replaced
    // Values are stored in the order x, y, z, w; the x of a was 0.1 and that of b is 0.5.
    EXPECT_EQ(hand->Keys("rotation")[0].value[0], 0.5f);

    scene.SetTime(240);
    rig->SetRotation(c, 240, hand, 0);  // no key at 240: held while the slider stays
    EXPECT_EQ(hand->WorldRotation(240), c);
    EXPECT_EQ(KeyTimes(*hand, "rotation"), (std::vector<TimeTicks>{0, 480}));
    EXPECT_EQ(hand->WorldRotation(480), a);

    scene.SetTime(241);
    // Moving the slider dropped the held value, so time 240 is again a blend of the keys at 0 and
    // 480.
    EXPECT_NE(hand->WorldRotation(240), c);
}

TEST_F(TrackTest, KeysHoldExactlyTheValueGiven) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Bip");
    ostra::standin::Node* head = rig->BoneNode("Head");
    // With w at 2 this is far from unit length. Normalising it on the way in or out would show in
    // the exact comparisons below.
    const Quat unnormalised(0.0f, -0.000282037014f, 0.707107008f, 2.0f);
    const Point3 p(1e-7f, -3e8f, 0.1f);
    rig->SetRotation(unnormalised, 48, head, 1);
    rig->SetPosition(p, 48, head, 1);
    EXPECT_EQ(head->WorldRotation(48), unnormalised);
    EXPECT_EQ(head->WorldPosition(48), p);
    const std::vector<ostra::standin::KeyEntry> keys = head->Keys();
    ASSERT_EQ(keys.size(), 2u);
    // The rotation was set first, but the list gives the position track before the rotation track.
    EXPECT_STREQ(keys[0].track, "position");
    EXPECT_STREQ(keys[1].track, "rotation");
    EXPECT_EQ(keys[1].value[3], 2.0f);
}

TEST_F(TrackTest, BetweenKeysPositionsBlendLinearlyRotationsSphericallyAndEndsHold) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Bip");
    ostra::standin::Node* root = rig->Root();
    rig->SetPosition(Point3(0, 0, 0), 100, root, 1);
    rig->SetPosition(Point3(10, 20, 40), 200, root, 1);
    // 150 lies halfway from 100 to 200, so each coordinate is half of the second key's: 10, 20, 40
    // give 5, 10, 20.
    EXPECT_EQ(root->WorldPosition(150), Point3(5, 10, 20));
    EXPECT_EQ(root->WorldPosition(0), Point3(0, 0, 0));
    EXPECT_EQ(root->WorldPosition(300), Point3(10, 20, 40));

    rig->SetRotation(Quat(0, 0, 0, 1), 100, root, 1);
    rig->SetRotation(Quat(0, 0, 1, 0), 200, root, 1);  // 180 degrees about z
    const Quat mid = root->WorldRotation(150);         // 90 degrees about z
    // Averaging the components would give 0.5 for z and w. The path along the sphere keeps unit
    // length and gives sin 45 = cos 45 = 0.7071.
    EXPECT_NEAR(mid.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(mid.w, 0.70710678f, 1e-6f);
}

}  // namespace
