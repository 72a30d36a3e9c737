// A Biped export interface that records what retargeting asks of a Biped and passes every
// call on to the Biped itself.
#pragma once

#include <vector>

#include "host/BipedExport.h"

// What retargeting asks of a Biped, each call passed on to the Biped itself.
class BipedCalls : public IBipedExport {
public:
    struct Call {
        bool rotation;  // a set-rotation; else a set-position
        ISceneNode* node;
        TimeTicks t;
        Point3 p;
        Quat q;
        int keyFlag;
        Point3 parentAt;  // a set-position's: where the node's parent was when it was asked
    };

    explicit BipedCalls(IBipedExport* biped) : biped_(biped) {}

    Point3 QueryPosition(TimeTicks t, ISceneNode* node) override {
        return biped_->QueryPosition(t, node);
    }
    void SetPosition(const Point3& p, TimeTicks t, ISceneNode* node, int keyFlag) override {
        const Point3 parentAt =
            node && node->GetParent() ? biped_->QueryPosition(t, node->GetParent()) : Point3();
        calls.push_back(Call{false, node, t, p, Quat(), keyFlag, parentAt});
        biped_->SetPosition(p, t, node, keyFlag);
    }
    void SetRotation(const Quat& q, TimeTicks t, ISceneNode* node, int keyFlag) override {
        calls.push_back(Call{true, node, t, Point3(), q, keyFlag, Point3()});
        biped_->SetRotation(q, t, node, keyFlag);
    }

    // The last set-rotation (or set-position) asked for a node at t, or none.
    const Call* Last(bool rotation, const ISceneNode* node, TimeTicks t) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->rotation == rotation && it->node == node && it->t == t) {
                return &*it;
            }
        }
        return nullptr;
    }
    Quat RotationAsked(const ISceneNode* node, TimeTicks t) const {
        const Call* c = Last(true, node, t);
        return c ? c->q : Quat(9, 9, 9, 9);
    }

    std::vector<Call> calls;

private:
    IBipedExport* biped_;
};
