// A simulated server's model and frames, encoded by the simulator and decoded by the client's
// decoders: for tests that play a server's stream into the retargeting or the plug-in
// themselves. Keeps the decoders and the wire constants out of the including file (the
// plug-in's headers name some of them too).
#pragma once

#include <cstdint>
#include <memory>

#include "client/PalluxRecords.h"
#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {

class SimStream {
public:
    explicit SimStream(const SimOptions& options);
    ~SimStream();
    SimStream(const SimStream&) = delete;
    SimStream& operator=(const SimStream&) = delete;

    // The model definitions, decoded once; null when they could not be.
    const sDataDescriptions* Model() const { return model_; }
    // The frame captured `index` frame periods after the start, carrying `frameNumber`: the
    // stream's one frame record, rewritten by each call; null when it fails to decode.
    sFrameOfMocapData* Frame(int64_t index, int32_t frameNumber);

private:
    class Core;
    std::unique_ptr<Core> core_;
    const sDataDescriptions* model_ = nullptr;
};

}  // namespace ostra::sim
