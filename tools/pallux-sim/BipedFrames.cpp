#include "tools/pallux-sim/BipedFrames.h"

#include "tools/pallux-sim/WalkMotion.h"

namespace palluxsim {
namespace {

// The calibration rotation the client puts on each bone type before applying a pose (feet
// and toes calibrate to their reset rotation).
const Quat kCalibration[kBoneCount] = {
    {0.000318080012, 0.000318080012, -0.707105994, -0.707107008},
    {-0.707107008, 0.000282021007, -0.707107008, -0.000281029003},
    {-0.707107008, 0.000222468007, -0.707107008, -0.000221476002},
    {-0.707107008, 4.96097982e-07, -0.707107008, 4.95992992e-07},
    {-0.707107008, 0.000318080012, -0.707107008, -0.000318080012},
    {-8.42431982e-05, 5.91114033e-11, 1.8726199e-12, -1},
    {0.000449103012, 1.57779994e-08, -3.49704016e-11, -1},
    {0.000449114013, -7.63399015e-08, 4.48773996e-09, -1},
    {-0.706507027, -2.33082005e-07, -5.03831998e-08, -0.707705975},
    {1.87454002e-12, -1, 8.42431982e-05, -5.91119029e-11},
    {1.57854008e-11, 1, 0.000450574997, -1.09064997e-08},
    {-1.21605002e-08, -1, -0.00045058399, -6.81375028e-08},
    {-2.47034997e-08, -0.707706988, 0.706506014, 3.67144992e-07},
    {-0.707107008, -4.94373978e-07, 0.707107008, 4.9173201e-07},
    {0.707107008, 4.80210986e-07, -0.707107008, -5.10454015e-07},
    {0.707107008, 0, -0.707107008, 0},
    {-0.5, 0.5, 0.5, 0.5},
    {-0.707107008, -4.94373978e-07, 0.707107008, 4.9173201e-07},
    {0.707107008, 4.8507502e-07, -0.707107008, -5.0483402e-07},
    {0.707107008, 0, -0.707107008, 0},
    {-0.5, 0.5, 0.5, 0.5},
};

// Rest frames, local x along the bone: the spine up, the arms out to the sides, the legs
// down, the feet from the ankle to the toes, the toes forward.
Quat RestFrame(int bone) {
    const Quat up = RotY(Deg(-90));
    const Quat down = RotY(Deg(90));
    const Quat forward = RotZ(Deg(-90));
    const double footPitch = std::atan2(5.0, 13.0);  // ankle 5 cm above the toe joint
    switch (bone) {
        case 1:
        case 2:
        case 3:
        case 4:
            return up;
        case 9:
            return RotZ(Deg(180));
        case 10:
        case 11:
        case 12:
            return RotY(Deg(180));
        case 13:
        case 14:
        case 17:
        case 18:
            return down;
        case 15:
        case 19:
            return RotX(footPitch) * forward;
        case 16:
        case 20:
            return forward;
        default:  // pelvis, left clavicle and arm
            return Quat{};
    }
}

}  // namespace

Quat BipedBoneRotation(int bone, Quat deviation) {
    return Conjugate(kCalibration[bone]) * deviation * RestFrame(bone);
}

}  // namespace palluxsim
