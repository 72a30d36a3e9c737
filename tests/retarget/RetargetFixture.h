// Helpers for the retargeting tests: pose records, heap frames, a fresh scene and pose table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/PalluxRecords.h"
#include "host/AnimateMode.h"
#include "host/standin/Scene.h"
#include "retarget/PoseTable.h"

inline sRigidBodySample Record(int id, float x, float y, float z, float qx = 0.0f, float qy = 0.0f,
                               float qz = 0.0f, float qw = 1.0f) {
    sRigidBodySample r{};
    r.id = id;
    r.x = x, r.y = y, r.z = z;
    r.qx = qx, r.qy = qy, r.qz = qz, r.qw = qw;
    return r;
}

// A frame is too large for the stack.
inline std::unique_ptr<sFrameOfMocapData> NewFrame() {
    return std::unique_ptr<sFrameOfMocapData>(new sFrameOfMocapData());
}

// Records whose id tells where they came from: base + index.
inline std::vector<sRigidBodySample> Numbered(int base, int n) {
    std::vector<sRigidBodySample> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(Record(base + i, static_cast<float>(i), 0.0f, 0.0f));
    }
    return v;
}

inline std::vector<int> TableIds() {
    std::vector<sRigidBodySample> all(ostra::retarget::kPoseTableCapacity);
    std::vector<int> ids;
    const int n = PoseTable.Count();
    if (n > 0 && PoseTable.CopyEntries(0, n, all.data())) {
        for (int i = 0; i < n; ++i) {
            ids.push_back(all[static_cast<size_t>(i)].id);
        }
    }
    return ids;
}

// Every test starts from an empty scene, a pose table of count 0 and animate mode off.
class RetargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Reset();
        LoadPoseFromRecords(0, 0, nullptr);
    }
    void TearDown() override { scene.Reset(); }

    ostra::standin::Scene& scene = ostra::standin::TheScene();
};

// The key of a node's track at time t, if any.
inline const ostra::standin::KeyEntry* KeyAt(const std::vector<ostra::standin::KeyEntry>& keys,
                                             TimeTicks t) {
    for (const ostra::standin::KeyEntry& k : keys) {
        if (k.time == t) {
            return &k;
        }
    }
    return nullptr;
}

inline bool HasKeyAt(const ostra::standin::Node* n, const char* track, TimeTicks t) {
    const std::vector<ostra::standin::KeyEntry> keys = n->Keys(track);
    return KeyAt(keys, t) != nullptr;
}

inline Quat RotationKeyAt(const ostra::standin::Node* n, TimeTicks t) {
    const std::vector<ostra::standin::KeyEntry> keys = n->Keys("rotation");
    const ostra::standin::KeyEntry* k = KeyAt(keys, t);
    return k ? Quat(k->value[0], k->value[1], k->value[2], k->value[3]) : Quat(9, 9, 9, 9);
}

#include "retarget/BoneModel.h"
#include "retarget/CSkeleton.h"
#include "retarget/ServerTypes.h"
#include "tests/retarget/BipedCalls.h"

// The rig's node for a bone type (the Pelvis is the rig's root).
inline ostra::standin::Node* BoneNodeOf(ostra::standin::BipedRig* rig, int type) {
    return rig->BoneNode(type == BonePelvis ? "" : BoneName(type));
}

// A Biped figure attached to a new rig; its skeleton's calls after the attach are recorded.
struct AttachedDancer {
    ostra::standin::BipedRig* rig = nullptr;
    std::unique_ptr<CSkeleton> skeleton;
    std::unique_ptr<BipedCalls> calls;
};

inline AttachedDancer AttachDancer(ostra::standin::Scene& scene, const char* name,
                                   int skeletonType) {
    AttachedDancer d;
    d.rig = scene.CreateBiped(name);
    d.skeleton.reset(new CSkeleton());
    EXPECT_EQ(d.skeleton->AttachBiped(skeletonType, 0, d.rig->Root()), 1);
    d.calls.reset(new BipedCalls(d.skeleton->BipedInterface));
    if (d.skeleton->bAttached) {
        d.skeleton->BipedInterface = d.calls.get();
    }
    return d;
}
