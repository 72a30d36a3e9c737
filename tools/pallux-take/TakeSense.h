// The rotation sense of a take, measured by the client's own meter from the take's model
// definitions and frames: one measurement for the stream and for takes alike.
#pragma once

#include <memory>
#include <string>

#include "client/PalluxRecords.h"
#include "tools/pallux-take/TakeMotion.h"

namespace ostra::take {

class TakeSenseMeter {
public:
    TakeSenseMeter();
    ~TakeSenseMeter();
    TakeSenseMeter(const TakeSenseMeter&) = delete;
    TakeSenseMeter& operator=(const TakeSenseMeter&) = delete;

    void SetDescriptions(const sDataDescriptions& defs);
    void SetMillimetresPerUnit(double millimetres);  // for the residuals reported
    void AddFrame(const sFrameOfMocapData& frame);
    // The sense decided so far, with a line of its evidence in `report`.
    Sense Result(std::string& report) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::take
