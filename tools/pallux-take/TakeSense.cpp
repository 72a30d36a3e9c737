#include "tools/pallux-take/TakeSense.h"

#include <cstdio>

#if __has_include("client/RotationSense.h")
#include "client/RotationSense.h"
#define OSTRA_TAKE_HAS_SENSE_METER 1
#endif

namespace ostra::take {

#ifdef OSTRA_TAKE_HAS_SENSE_METER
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
#else
// Until the client's meter is part of the build, no take's sense is known.
struct TakeSenseMeter::Impl {};
TakeSenseMeter::TakeSenseMeter() : impl_(new Impl) {}
TakeSenseMeter::~TakeSenseMeter() = default;
void TakeSenseMeter::SetDescriptions(const sDataDescriptions&) {}
void TakeSenseMeter::AddFrame(const sFrameOfMocapData&) {}
Sense TakeSenseMeter::Result(std::string& report) const {
    report = "no rotation-sense meter in this build";
    return Sense::Unknown;
}
#endif

}  // namespace ostra::take
