// What the rotation-sense meter costs the data thread for each frame: while it measures (one
// and ten walking skeletons of 26 segments) and once it has decided, which should be next to
// nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchDecoder.h"
#include "client/RotationSense.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"

namespace {

struct SenseStream {
    explicit SenseStream(int skeletons) {
        ostra::sim::SimOptions o;
        o.app = ostra::sim::App::Ostra;
        o.toes = true;
        o.skeletons = skeletons;
        ostra::sim::SimScene scene(o);
        const std::vector<uint8_t> model =
            ostra::sim::EncodeModelDefinition(scene.Model(), scene.Version());
        defs = core->DecodeDataDescriptions(reinterpret_cast<const char*>(model.data()),
                                            static_cast<int>(model.size()));
        ostra::sim::FrameSample sent;
        scene.Capture(40, 40, sent);
        const std::vector<uint8_t> frame = ostra::sim::EncodeFrame(sent, scene.Version());
        decoded = core->DecodeFrame(reinterpret_cast<const char*>(frame.data()),
                                    static_cast<int>(frame.size()), core->Frame()) != 1;
    }
    std::unique_ptr<BenchDecoder> core{new BenchDecoder()};
    const sDataDescriptions* defs = nullptr;
    bool decoded = false;
};

// The meter given the stream's model; false (the benchmark skipped) when it did not decode.
bool Ready(benchmark::State& state, const SenseStream& stream,
           ostra::client::RotationSenseMeter& meter) {
    if (!stream.defs || !stream.decoded) {
        state.SkipWithError("the simulator's stream does not decode");
        return false;
    }
    meter.SetDescriptions(*stream.defs);
    return true;
}

void Measuring(benchmark::State& state) {
    SenseStream stream(static_cast<int>(state.range(0)));
    ostra::client::RotationSenseMeter meter;
    if (!Ready(state, stream, meter)) {
        return;
    }
    for (auto _ : state) {
        meter.Reset();  // never decided: every frame is measured
        meter.AddFrame(*stream.core->Frame());
        benchmark::DoNotOptimize(meter.Report().framesUsed);
    }
}
BENCHMARK(Measuring)->Arg(1)->Arg(10);

void Decided(benchmark::State& state) {
    SenseStream stream(static_cast<int>(state.range(0)));
    ostra::client::RotationSenseMeter meter;
    if (!Ready(state, stream, meter)) {
        return;
    }
    for (int i = 0; i < ostra::client::RotationSenseMeter::kMinFrames; ++i) {
        meter.AddFrame(*stream.core->Frame());
    }
    if (meter.Report().sense == PalluxRotationSenseUnknown) {
        state.SkipWithError("the meter did not decide");
        return;
    }
    for (auto _ : state) {
        meter.AddFrame(*stream.core->Frame());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Decided)->Arg(1)->Arg(10);

}  // namespace
