/*
 * Plays a simulated server without sockets: the model, once in the constructor, and then each
 * requested frame are encoded into a payload and decoded again at once in memory.
 */
#include "tests/sim/SimStream.h"

#include <vector>

#include "tests/client/TestDecoder.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"

namespace ostra::sim {

// The client's decoders under the scene's protocol version.
class SimStream::Core {
public:
    explicit Core(const SimOptions& options) : scene(options) {
        // Both encode calls below use the scene's version, so the decoder must be set to the same
        // one before it reads a payload.
        decoder.SetProtocol(scene.Version().major, scene.Version().minor);
    }
    const sDataDescriptions* Model() {
        const std::vector<uint8_t> payload = EncodeModelDefinition(scene.Model(), scene.Version());
        return decoder.DecodeDataDescriptions(reinterpret_cast<const char*>(payload.data()),
                                              static_cast<int>(payload.size()));
    }
    sFrameOfMocapData* Frame(int64_t index, int32_t frameNumber) {
        FrameSample sent;
        scene.Capture(index, frameNumber, sent);
        const std::vector<uint8_t> payload = EncodeFrame(sent, scene.Version());
        sFrameOfMocapData* frame = &decoder.Stream();
        const int n = decoder.DecodeFrame(reinterpret_cast<const char*>(payload.data()),
                                          static_cast<int>(payload.size()), frame);
        // A result of 1 counts as failure; otherwise the caller gets the decoder's own record,
        // which it must not free.
        return n == 1 ? nullptr : frame;
    }

    SimScene scene;
    ostra::client::TestDecoder decoder;
};

SimStream::SimStream(const SimOptions& options) : core_(new Core(options)) {
    model_ = core_->Model();
}

// Defined here, where Core is complete, because unique_ptr cannot delete a type that is only
// declared.
SimStream::~SimStream() = default;

sFrameOfMocapData* SimStream::Frame(int64_t index, int32_t frameNumber) {
    return core_->Frame(index, frameNumber);
}

}  // namespace ostra::sim
