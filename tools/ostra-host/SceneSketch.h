// What a picture of the scene shows at one time, in world coordinates (centimetres, z up):
// each Biped as its bones, lines from joint to joint, with its head; each plain node as a mark.
#pragma once

#include <string>
#include <vector>

#include "host/HostTime.h"

namespace ostra::hostapp {

struct WorldPoint {
    double x = 0, y = 0, z = 0;
};

enum class Side { Centre, Left, Right };

struct SketchBone {
    WorldPoint from, to;
    Side side = Side::Centre;
};

struct SketchFigure {
    std::string name;
    std::vector<SketchBone> bones;
    std::vector<WorldPoint> joints;
    bool hasHead = false;
    WorldPoint head;  // the centre of the head
    double headRadius = 0;
    WorldPoint root;
};

struct SketchMark {
    std::string name;
    WorldPoint at;
    WorldPoint xAxisTip;  // where the node's own x axis points, a short way out
};

struct Sketch {
    TimeTicks time = 0;
    std::vector<SketchFigure> figures;
    std::vector<SketchMark> marks;
};

// The scene of the stand-in host at time t.
Sketch SketchScene(TimeTicks t);

}  // namespace ostra::hostapp
