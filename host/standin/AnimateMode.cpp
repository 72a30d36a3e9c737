// The host's animate-mode functions act on the process's scene.
#include "host/AnimateMode.h"

#include "host/standin/Scene.h"

void SuspendAnimate() {
    standin::TheScene().SuspendAnimate();
}

void ResumeAnimate() {
    standin::TheScene().ResumeAnimate();
}

void AnimateOn() {
    standin::TheScene().SetAnimateMode(true);
}

void AnimateOff() {
    standin::TheScene().SetAnimateMode(false);
}

int IsAnimateModeOn() {
    return standin::TheScene().AnimateModeOn() ? 1 : 0;
}
