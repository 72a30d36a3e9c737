#include "tools/pallux-take/TakeSense.h"

#include <cstdio>

#include "client/RotationSense.h"

namespace ostra::take {

struct TakeSenseMeter::Impl {
    ostra::client::RotationSenseMeter meter;
};

TakeSenseMeter::TakeSenseMeter() : impl_(new Impl) {
    impl_->meter.Reset();
}
TakeSenseMeter::~TakeSenseMeter() = default;

void TakeSenseMeter::SetDescriptions(const sDataDescriptions& defs) {
    impl_->meter.SetDescriptions(defs);
}
void TakeSenseMeter::SetMillimetresPerUnit(double millimetres) {
    impl_->meter.SetMillimetresPerUnit(millimetres);
}
void TakeSenseMeter::AddFrame(const sFrameOfMocapData& frame) {
    impl_->meter.AddFrame(frame);
}
Sense TakeSenseMeter::Result(std::string& report) const {
    const sRotationSenseReport r = impl_->meter.Report();
    char line[160];
    std::snprintf(line, sizeof line,
                  "%d frames used, residual %.3f mm by the right-hand rule, %.3f mm by the "
                  "left-hand rule",
                  r.framesUsed, r.residualRightMm, r.residualLeftMm);
    report = line;
    switch (r.sense) {
        case PalluxRotationSenseRightHand:
            return Sense::RightHand;
        case PalluxRotationSenseLeftHand:
            return Sense::LeftHand;
        default:
            return Sense::Unknown;
    }
}

}  // namespace ostra::take
