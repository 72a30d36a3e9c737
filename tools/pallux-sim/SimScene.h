// The server's capture volume: its model (a marker set per walker and per prop, the props as
// rigid bodies, the walkers as skeletons) and the frame it captures at any moment.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimOptions.h"
#include "tools/pallux-sim/SimProtocol.h"

namespace ostra::sim {

constexpr int kPropMarkers = 3;
constexpr int kTimecodeRate = 30;  // timecode frames per second

class SimScene {
public:
    explicit SimScene(const SimOptions& options);

    const ModelDef& Model() const { return model_; }
    ProtocolVersion Version() const { return version_; }
    // Skeletons streamed: none when the protocol version has no skeleton section.
    int SkeletonCount() const { return static_cast<int>(model_.skeletons.size()); }
    int LabeledMarkerCount() const;

    // The frame captured `index` frame periods after the start, carrying `frameNumber`.
    void Capture(int64_t index, int32_t frameNumber, FrameSample& out) const;

    // Packed timecode and subframe at that moment, counted from 01:00:00:00.
    void Timecode(int64_t index, uint32_t& timecode, uint32_t& subframe) const;

private:
    SimOptions options_;
    ProtocolVersion version_;
    ModelDef model_;
};

}  // namespace ostra::sim
