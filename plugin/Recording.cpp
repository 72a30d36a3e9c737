#include "plugin/Recording.h"

#include <algorithm>
#include <climits>
#include <new>

#include "platform/Memory.h"
#include "plugin/PanelIds.h"

namespace ostra::plugin {

namespace {

// What the allocator adds to each block, roughly; counted so that a buffer of many small
// stored frames is not underestimated.
constexpr std::uint64_t kBlockOverhead = 16;

bool MulU64(std::uint64_t a, std::uint64_t b, std::uint64_t* out) {
    if (a != 0 && b > UINT64_MAX / a) {
        return false;
    }
    *out = a * b;
    return true;
}

}  // namespace

bool CRecording::RequiredBytes(int slots, int recordsPerFrame, std::uint64_t* bytes) {
    if (slots < 0 || recordsPerFrame < 0) {
        return false;
    }
    std::uint64_t perFrame = 0;
    std::uint64_t records = 0;
    std::uint64_t frames = 0;
    if (!MulU64(static_cast<std::uint64_t>(recordsPerFrame), sizeof(sRigidBodySample), &perFrame) ||
        perFrame > SIZE_MAX - kBlockOverhead) {
        return false;
    }
    if (!MulU64(static_cast<std::uint64_t>(slots), perFrame + kBlockOverhead, &records) ||
        !MulU64(static_cast<std::uint64_t>(slots), sizeof(CFrameData), &frames) ||
        frames > SIZE_MAX - kBlockOverhead || records > UINT64_MAX - frames - kBlockOverhead) {
        return false;
    }
    *bytes = records + frames + kBlockOverhead;
    return true;
}

int CRecording::Allocate(int slots, int recordsPerFrame) {
    Free();

    std::uint64_t bytes = 0;
    if (!RequiredBytes(slots, recordsPerFrame, &bytes)) {
        return 0;
    }
    // This system hands out memory lazily: a buffer that does not fit would be granted and
    // then kill the host while it is filled. So it must fit, with a quarter of what is
    // available left to the host for the keys it makes.
    const std::uint64_t available = probe_ ? probe_() : ostra::AvailableMemoryBytes();
    if (bytes > available - available / 4) {
        return 0;
    }

    std::unique_ptr<CFrameData[]> buffer(new (std::nothrow) CFrameData[static_cast<size_t>(slots)]);
    if (!buffer) {
        return 0;
    }
    for (int i = 0; i < slots; ++i) {
        if (!buffer[i].Allocate(recordsPerFrame)) {
            return 0;
        }
    }

    std::lock_guard<std::mutex> lock(recordLock_);
    RecordBuffer = std::move(buffer);
    RecordSlots = slots;
    RecordedCount = 0;
    return 1;
}

void CRecording::Start(HWND panel, int keyInterval) {
    std::lock_guard<std::mutex> lock(recordLock_);
    if (!RecordBuffer) {
        return;
    }
    RecordedCount = 0;
    SkipCounter = 0;
    interval_ = keyInterval;
    senseMeter_.Reset();
    panel_ = panel;
    full_.store(0);
    bRecording.store(1, std::memory_order_release);
}

void CRecording::Stop() {
    std::lock_guard<std::mutex> lock(recordLock_);
    bRecording.store(0, std::memory_order_release);
    full_.store(0);
    panel_ = nullptr;
}

bool CRecording::TakeFullSignal() {
    return full_.exchange(0) != 0;
}

std::unique_ptr<CFrameData[]> CRecording::TakeBuffer(int* recordedCount, int* keyInterval,
                                                     sRotationSenseReport* sense) {
    std::lock_guard<std::mutex> lock(recordLock_);
    *recordedCount = RecordBuffer ? RecordedCount : 0;
    if (keyInterval) {
        *keyInterval = interval_;
    }
    if (sense) {
        *sense = senseMeter_.Report();
    }
    std::unique_ptr<CFrameData[]> buffer = std::move(RecordBuffer);
    RecordSlots = 0;
    RecordedCount = 0;
    return buffer;
}

void CRecording::Free() {
    std::unique_ptr<CFrameData[]> buffer;  // freed after the lock is let go
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        buffer = std::move(RecordBuffer);
        RecordSlots = 0;
        RecordedCount = 0;
    }
}

void CRecording::SetDescriptions(const sDataDescriptions& defs) {
    std::lock_guard<std::mutex> lock(recordLock_);
    senseMeter_.SetDescriptions(defs);
}

bool CRecording::HasBuffer() const {
    std::lock_guard<std::mutex> lock(recordLock_);
    return RecordBuffer != nullptr;
}

int CRecording::Slots() const {
    std::lock_guard<std::mutex> lock(recordLock_);
    return RecordSlots;
}

int CRecording::StoredFrames() const {
    std::lock_guard<std::mutex> lock(recordLock_);
    return RecordedCount;
}

void CRecording::RecordFrame(int serverType, const sFrameOfMocapData& frame) {
    HWND panel = nullptr;
    UINT message = 0;
    LPARAM covered = 0;
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        if (!bRecording.load(std::memory_order_relaxed)) {
            return;  // stopped while this frame was on its way
        }
        panel = panel_;
        if (!RecordBuffer || RecordedCount >= RecordSlots) {
            bRecording.store(0, std::memory_order_release);
            full_.store(1);
            message = WM_RECORDING_FULL;
        } else {
            if (interval_ > 0) {
                const bool taken = SkipCounter % interval_ == 0;
                SkipCounter = SkipCounter >= interval_ - 1 ? 0 : SkipCounter + 1;
                if (!taken) {
                    return;
                }
            }
            RecordBuffer[RecordedCount].Fill(serverType, frame);
            // The take's sense comes from the frames it keeps, measured while they are whole.
            senseMeter_.AddFrame(frame);
            ++RecordedCount;
            const long long frames = static_cast<long long>(std::max(interval_, 1)) * RecordedCount;
            covered = static_cast<LPARAM>(std::min<long long>(frames, INT_MAX));
            message = WM_RECORDED_FRAMES;
        }
    }
    // Posting never blocks; a full queue drops the progress caption, and the end of the
    // recording is kept in full_ for the panel's timer.
    if (panel) {
        PostMessageA(panel, message, 0, covered);
    }
}

}  // namespace ostra::plugin
