/*
 * Walks the scene's node tree once, parents before children, and turns it into plain drawing data
 * for one time. A node that belongs to a Biped adds a joint to that rig's figure and, when its
 * parent is in the same rig, a line from the parent. Other nodes except the scene's root become
 * marks. Bones at the end of a chain have no child to draw a line to, so a table of lengths by
 * bone name gives them one.
 */
#include "tools/ostra-host/SceneSketch.h"

#include <functional>
#include <map>

#include "host/Matrix3.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Scene.h"

namespace ostra::hostapp {

namespace {

// How far a bone with no child reaches, along its own x axis or, for a foot (whose x runs down
// from the ankle), along its y axis towards the toes; by bone name.
struct Tip {
    const char* bone;
    double length;
    bool alongY;
};
constexpr Tip kTips[] = {{"Head", 20.0, false},  {"L Hand", 10.0, false}, {"R Hand", 10.0, false},
                         {"L Toe0", 6.0, false}, {"R Toe0", 6.0, false},  {"L Foot", 14.0, true},
                         {"R Foot", 14.0, true}};
constexpr double kMarkAxis = 12.0;

WorldPoint Of(const Point3& p) {
    return {p.x, p.y, p.z};
}

// The rows of the rotation matrix are the node's own axes in world space, row 0 for x and row 1
// for y. With no rotation, length 10 from (1, 2, 3) gives (11, 2, 3).
WorldPoint Along(const WorldPoint& from, const Quat& q, double length, bool alongY = false) {
    Matrix3 m;
    m.SetRotate(q);
    const Point3 x = m.GetRow(alongY ? 1 : 0);
    return {from.x + x.x * length, from.y + x.y * length, from.z + x.z * length};
}

// The bone's name without the figure's ("L Hand"); "" for the root.
std::string BoneName(const ostra::standin::Node* node) {
    const std::string& root = node->Biped()->Root()->Name();
    const std::string& name = node->Name();
    // Cuts the root's name and one separator, relying on bone names that start with the root's
    // name: with root "Bip01", "Bip01 L Hand" is cut at 6 and gives "L Hand".
    return name.size() > root.size() ? name.substr(root.size() + 1) : "";
}

// The space is part of the prefix, so a name that merely begins with L or R stays in the centre,
// as does the empty name of the root.
Side SideOf(const std::string& bone) {
    if (bone.compare(0, 2, "L ") == 0) {
        return Side::Left;
    }
    return bone.compare(0, 2, "R ") == 0 ? Side::Right : Side::Centre;
}

}  // namespace

Sketch SketchScene(TimeTicks t) {
    Sketch sketch;
    sketch.time = t;
    // Holds positions in sketch.figures, not pointers, because the vector may move its figures as
    // it grows.
    std::map<const ostra::standin::BipedRig*, size_t> figureOf;

    std::function<void(ostra::standin::Node*)> visit = [&](ostra::standin::Node* n) {
        if (ostra::standin::BipedRig* rig = n->Biped()) {
            auto found = figureOf.find(rig);
            if (found == figureOf.end()) {
                found = figureOf.emplace(rig, sketch.figures.size()).first;
                sketch.figures.emplace_back();
                sketch.figures.back().name = rig->Root()->Name();
                sketch.figures.back().root = Of(rig->Root()->WorldPosition(t));
            }
            SketchFigure& figure = sketch.figures[found->second];
            const WorldPoint at = Of(n->WorldPosition(t));
            const std::string bone = BoneName(n);
            figure.joints.push_back(at);
            ostra::standin::Node* parent = n->Parent();
            // A Biped's root linked under a plain node gets a joint but no line to that node.
            if (parent != nullptr && parent->Biped() == rig) {
                figure.bones.push_back({Of(parent->WorldPosition(t)), at, SideOf(bone)});
            }
            bool hasOwnChild = false;
            for (int i = 0; i < n->NumberOfChildren(); ++i) {
                // Only children of the same rig count, so an object linked to a hand does not take
                // away the hand's tip.
                hasOwnChild = hasOwnChild || n->Child(i)->Biped() == rig;
            }
            for (const Tip& tip : kTips) {
                // A foot with a toe bone below it is skipped here; its own entry serves figures
                // without toes.
                if (!hasOwnChild && bone == tip.bone) {
                    const WorldPoint end = Along(at, n->WorldRotation(t), tip.length, tip.alongY);
                    if (bone == "Head") {
                        figure.hasHead = true;
                        // The head is a circle, not a line. With length 20 its centre lies 10 out
                        // and its radius is 10, so it reaches from the joint to the tip.
                        figure.head = Along(at, n->WorldRotation(t), tip.length / 2);
                        figure.headRadius = tip.length / 2;
                    } else {
                        figure.bones.push_back({at, end, SideOf(bone)});
                    }
                }
            }
        } else if (n != ostra::standin::TheScene().Root()) {
            SketchMark mark;
            mark.name = n->Name();
            mark.at = Of(n->WorldPosition(t));
            mark.xAxisTip = Along(mark.at, n->WorldRotation(t), kMarkAxis);
            sketch.marks.push_back(mark);
        }
        for (int i = 0; i < n->NumberOfChildren(); ++i) {
            visit(n->Child(i));
        }
    };
    visit(ostra::standin::TheScene().Root());
    return sketch;
}

}  // namespace ostra::hostapp
