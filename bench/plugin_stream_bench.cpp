// The plug-in's share of the stream: the data callback for a small and a full skeleton frame
// (the pose table, and while recording the stored copy), and one preview tick with ten Bipeds
// and ten rigid bodies. Heap allocations are counted by replacing operator new; those of a
// tick are told apart by whether the stand-in host's library is on the allocating stack.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "plugin/CMAXPlugin.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "retarget/PoseTable.h"

using namespace ostra::plugin;
using namespace ostra::retarget;

namespace {

std::atomic<bool> gCounting{false};
std::atomic<bool> gAttributing{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gHostAllocations{0};

// Whether the stand-in host's library is among the callers of the allocation.
bool FromStandinHost() {
    void* frames[24];
    const int n = backtrace(frames, 24);
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_fname &&
            std::strstr(info.dli_fname, "libOstraStandin")) {
            return true;
        }
    }
    return false;
}

void* Allocate(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (gAttributing.load(std::memory_order_relaxed)) {
            gAttributing = false;  // backtrace may allocate itself
            if (FromStandinHost()) {
                gHostAllocations.fetch_add(1, std::memory_order_relaxed);
            }
            gAttributing = true;
        }
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

struct Counted {
    explicit Counted(bool attribute = false) {
        gAllocations = 0;
        gHostAllocations = 0;
        gAttributing = attribute;
        gCounting = true;
    }
    ~Counted() {
        gCounting = false;
        gAttributing = false;
    }
    long total() const { return gAllocations.load(); }
    long host() const { return gHostAllocations.load(); }
};

}  // namespace

// Visible to the loaded libraries too (the project builds with hidden visibility), so that the
// stand-in host's allocations reach the count.
#define BENCH_VISIBLE __attribute__((visibility("default")))

BENCH_VISIBLE void* operator new(std::size_t size) {
    return Allocate(size);
}
BENCH_VISIBLE void* operator new[](std::size_t size) {
    return Allocate(size);
}
BENCH_VISIBLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
BENCH_VISIBLE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
BENCH_VISIBLE void operator delete(void* p) noexcept {
    std::free(p);
}
BENCH_VISIBLE void operator delete[](void* p) noexcept {
    std::free(p);
}
BENCH_VISIBLE void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
BENCH_VISIBLE void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

sRigidBodySample Segment(int id, int i) {
    sRigidBodySample r{};
    r.id = id;
    r.x = 0.01f * static_cast<float>(i), r.y = 0.9f, r.z = 0.03f * static_cast<float>(i);
    r.qx = 0.01f * static_cast<float>(i), r.qy = 0.1f, r.qz = 0.2f, r.qw = 0.97f;
    return r;
}

// A frame of `skeletons` Halden skeletons of 21 segments and `bodies` rigid bodies.
struct BenchFrame {
    BenchFrame(int skeletons, int bodies)
        : frame(new sFrameOfMocapData()), segments(static_cast<size_t>(skeletons) * 21) {
        for (int s = 0; s < skeletons; ++s) {
            for (int i = 0; i < 21; ++i) {
                segments[static_cast<size_t>(s * 21 + i)] = Segment(i + 1, i);
            }
            frame->skeletons[s] = sSkeletonSample{s, 21, segments.data() + s * 21};
        }
        frame->skeletonCount = skeletons;
        for (int i = 0; i < bodies; ++i) {
            frame->rigidBodies[i] = Segment(100 + i, i);
        }
        frame->rigidBodyCount = bodies;
    }
    int Records() const { return frame->skeletonCount * 21 + frame->rigidBodyCount; }

    std::unique_ptr<sFrameOfMocapData> frame;
    std::vector<sRigidBodySample> segments;
};

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// range(0): 0 the small frame (one skeleton, one rigid body), 1 the full one (100 skeletons,
// 1000 rigid bodies); range(1): 1 while recording every frame.
void BM_DataCallback(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    const bool recording = state.range(1) != 0;
    BenchFrame frame(full ? 100 : 1, full ? 1000 : 1);
    ThePlugin.ServerType = ServerHalden;

    ostra::standin::Reset();
    HWND window = ostra::standin::CreateDialogFromScript(
        "1 DIALOG 0, 0, 50, 20\nBEGIN\nEND\n", MAKEINTRESOURCEA(1), nullptr, QuietProc, 0);
    constexpr int kSlots = 256;
    if (recording) {
        Recording.Allocate(kSlots, frame.Records());
        Recording.Start(window, 0);
    }

    int stored = 0;
    long allocations = 0;
    for (auto _ : state) {
        if (recording && ++stored == kSlots) {
            state.PauseTiming();
            Recording.Stop();
            Recording.Start(window, 0);
            ostra::standin::PumpMessages();
            stored = 0;
            state.ResumeTiming();
        }
        const Counted counted;
        DataCallback(frame.frame.get(), nullptr);
        allocations += counted.total();
    }
    Recording.Stop();
    Recording.Free();
    ostra::standin::Reset();
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            std::min(frame.Records(), kPoseTableCapacity) *
                            static_cast<int64_t>(sizeof(sRigidBodySample)));
}
BENCHMARK(BM_DataCallback)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"full", "recording"});

void BM_PreviewTick(benchmark::State& state) {
    ostra::standin::Scene& scene = ostra::standin::TheScene();
    scene.Reset();
    CMAXPlugin& plugin = ThePlugin;
    plugin.HostInterface = &scene.App();
    plugin.ServerType = ServerHalden;
    plugin.RefreshRate = 30;
    bPaused = 0;
    char name[32];
    for (int i = 0; i < kFigureSlots; ++i) {
        std::snprintf(name, sizeof name, "Biped%d", i);
        plugin.Skeletons[i] = std::make_unique<CSkeleton>();
        plugin.Skeletons[i]->AttachBiped(SkeletonNoToes, 21 * i, scene.CreateBiped(name)->Root());
        std::snprintf(name, sizeof name, "Body%d", i);
        plugin.RigidBodies[i] = std::make_unique<CRigidBody>();
        plugin.RigidBodies[i]->AttachNode(210 + i, scene.CreateNode(name));
    }
    BenchFrame frame(10, 10);
    LoadPoseFromFrame(ServerHalden, frame.frame.get());

    long allocations = 0;
    for (auto _ : state) {
        bNewFrame = 1;
        const Counted counted;
        plugin.OnPreviewTimer();
        allocations += counted.total();
    }
    // Where the allocations of a tick come from, in a few ticks outside the timing.
    long host = 0, total = 0;
    constexpr int kAttributed = 20;
    for (int i = 0; i < kAttributed; ++i) {
        bNewFrame = 1;
        const Counted counted(true);
        plugin.OnPreviewTimer();
        total += counted.total();
        host += counted.host();
    }
    for (int i = 0; i < kFigureSlots; ++i) {
        plugin.Skeletons[i].reset();
        plugin.RigidBodies[i].reset();
    }
    plugin.HostInterface = nullptr;
    bNewFrame = 0;
    scene.Reset();
    state.counters["allocs/tick"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["host allocs/tick"] = static_cast<double>(host) / kAttributed;
    state.counters["other allocs/tick"] = static_cast<double>(total - host) / kAttributed;
}
BENCHMARK(BM_PreviewTick);

}  // namespace
