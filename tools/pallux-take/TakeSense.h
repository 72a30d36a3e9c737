// The rotation sense of a take, measured by the client's own meter from the take's model
// definitions and frames: one measurement for the stream and for takes alike.
#pragma once

#include <string>

#include "client/PalluxRecords.h"
#include "client/RotationSense.h"
#include "tools/pallux-take/TakeMotion.h"

namespace ostra::take {

class TakeSenseMeter {
public:
    void SetDescriptions(const sDataDescriptions& defs);
    void SetMillimetresPerUnit(double millimetres);  // for the residuals reported
    void AddFrame(const sFrameOfMocapData& frame);
    // The sense decided so far, with the client's sentence of its evidence in `report`.
    Sense Result(std::string& report) const;

private:
    ostra::client::RotationSenseMeter meter_;
};

}  // namespace ostra::take
