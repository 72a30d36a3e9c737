/*
 * Passes a take's model definitions, unit scale and frames to the client's rotation sense meter
 * and translates its verdict into Sense. Any verdict other than right-handed or left-handed
 * becomes Unknown, while the report text is filled in whatever the verdict.
 */
#include "tools/pallux-take/TakeSense.h"

namespace ostra::take {

void TakeSenseMeter::SetDescriptions(const sDataDescriptions& defs) {
    meter_.SetDescriptions(defs);
}
void TakeSenseMeter::SetMillimetresPerUnit(double millimetres) {
    meter_.SetMillimetresPerUnit(millimetres);
}
void TakeSenseMeter::AddFrame(const sFrameOfMocapData& frame) {
    meter_.AddFrame(frame);
}
Sense TakeSenseMeter::Result(std::string& report) const {
    const sRotationSenseReport r = meter_.Report();
    char line[256];
    ostra::client::RotationSenseMeter::Describe(r, line, sizeof line);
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
