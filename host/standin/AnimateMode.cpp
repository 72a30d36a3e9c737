// The host's animate-mode functions act on the process's scene.
#include "host/AnimateMode.h"

#include "host/standin/Scene.h"

// No state is kept here: each call looks the scene up afresh, so the mode lives in the scene
// alone.
void SuspendAnimate() {
    ostra::standin::TheScene().SuspendAnimate();
}

void ResumeAnimate() {
    ostra::standin::TheScene().ResumeAnimate();
}

void AnimateOn() {
    ostra::standin::TheScene().SetAnimateMode(true);
}

void AnimateOff() {
    ostra::standin::TheScene().SetAnimateMode(false);
}

// Exactly 1 or 0.
int IsAnimateModeOn() {
    return ostra::standin::TheScene().AnimateModeOn() ? 1 : 0;
}
