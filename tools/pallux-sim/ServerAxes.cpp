#include "tools/pallux-sim/ServerAxes.h"

namespace palluxsim {

Point ToServerPoint(App app, Vec3 p) {
    if (app == App::Ostra) {
        return {static_cast<float>(-10.0 * p.x), static_cast<float>(10.0 * p.z),
                static_cast<float>(10.0 * p.y)};
    }
    return {static_cast<float>(p.x / 100.0), static_cast<float>(p.z / 100.0),
            static_cast<float>(-p.y / 100.0)};
}

void ToServerRotation(App app, Quat s, RigidBodySample& r) {
    // The client turns (qx, qy, qz, qw) into s = (-qz, -qx, qw, -qy) for Ostra, and into
    // s = (qz, qx, qw, -qy) for Halden.
    double sign = app == App::Ostra ? -1.0 : 1.0;
    r.qx = static_cast<float>(sign * s.y);
    r.qy = static_cast<float>(-s.w);
    r.qz = static_cast<float>(sign * s.x);
    r.qw = static_cast<float>(s.z);
}

}  // namespace palluxsim
