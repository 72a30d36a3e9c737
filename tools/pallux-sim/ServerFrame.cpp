#include "tools/pallux-sim/ServerFrame.h"

namespace ostra::sim {

// Halden's frame is the figure frame turned half a turn about y: x and z change sign, for
// points and for the axes of rotations alike.
Point ToServerPoint(App app, Vec3 p) {
    if (app == App::Ostra) {
        return {static_cast<float>(1000.0 * p.x), static_cast<float>(1000.0 * p.y),
                static_cast<float>(1000.0 * p.z)};
    }
    return {static_cast<float>(-p.x), static_cast<float>(p.y), static_cast<float>(-p.z)};
}

void ToServerRotation(App app, RotationSense sense, Quat q, RigidBodySample& r) {
    const double inverse = sense == RotationSense::LeftHand ? -1.0 : 1.0;
    const double sign = app == App::Halden ? -inverse : inverse;
    r.qx = static_cast<float>(sign * q.x);
    r.qy = static_cast<float>(inverse * q.y);
    r.qz = static_cast<float>(sign * q.z);
    r.qw = static_cast<float>(q.w);
}

}  // namespace ostra::sim
