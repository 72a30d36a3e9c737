#include "tests/sim/SimStream.h"

#include <vector>

#include "client/ClientCore.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"

namespace ostra::sim {

class SimStream::Core : public ClientCore {
public:
    explicit Core(const SimOptions& options) : scene(options) {
        serverDescription.protocolVer[0] = static_cast<unsigned char>(scene.Version().major);
        serverDescription.protocolVer[1] = static_cast<unsigned char>(scene.Version().minor);
    }
    const sDataDescriptions* Model() {
        const std::vector<uint8_t> payload = EncodeModelDefinition(scene.Model(), scene.Version());
        return DecodeDataDescriptions(reinterpret_cast<const char*>(payload.data()),
                                      static_cast<int>(payload.size()));
    }
    sFrameOfMocapData* Frame(int64_t index, int32_t frameNumber) {
        FrameSample sent;
        scene.Capture(index, frameNumber, sent);
        const std::vector<uint8_t> payload = EncodeFrame(sent, scene.Version());
        const int n = DecodeFrame(reinterpret_cast<const char*>(payload.data()),
                                  static_cast<int>(payload.size()), &streamFrame);
        return n == 1 ? nullptr : &streamFrame;
    }

    SimScene scene;
};

SimStream::SimStream(const SimOptions& options) : core_(new Core(options)) {
    model_ = core_->Model();
}

SimStream::~SimStream() = default;

sFrameOfMocapData* SimStream::Frame(int64_t index, int32_t frameNumber) {
    return core_->Frame(index, frameNumber);
}

}  // namespace ostra::sim
