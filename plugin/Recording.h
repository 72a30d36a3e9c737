// The recording: a buffer of stored frames, sized and allocated whole on the user-interface
// thread before recording starts, and filled on the client's data thread, one streamed frame in
// every key interval, until it is full or recording stops.
//
// Threads: the data thread stores a frame (RecordFrame) under recordLock_, which the
// user-interface thread takes only to start, to stop and to take the buffer away; so stopping
// never frees the buffer while a frame is being written into it, and a frame is counted only
// once its copy is complete. Everything the data thread needs is allocated before bRecording
// is set: storing a frame is a bounded copy and a posted message.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "client/PalluxRecords.h"
#include "client/RotationSense.h"
#include "platform/ui/WinUser.h"
#include "plugin/CFrameData.h"

namespace ostra::plugin {

// Bytes of memory this process may still take; the recording asks before it allocates.
typedef std::uint64_t (*AvailableMemoryProbe)();

class CRecording {
public:
    CRecording() = default;
    CRecording(const CRecording&) = delete;
    CRecording& operator=(const CRecording&) = delete;

    // ---- User-interface thread ----

    // Frees any earlier buffer, then makes one of `slots` stored frames with room for
    // `recordsPerFrame` records each. 1 when ready; 0 when the sizes are not representable,
    // when the buffer would not leave a quarter of the available memory to the host, or when
    // an allocation fails (nothing is kept then).
    int Allocate(int slots, int recordsPerFrame);
    // Starts storing frames: counts from zero, one frame in every keyInterval (0 or less: every
    // frame), progress posted to `panel`. Does nothing without a buffer.
    void Start(HWND panel, int keyInterval);
    // Stops storing; a frame being stored is finished first.
    void Stop();
    // True once after the data thread found the buffer full (the signal that
    // WM_RECORDING_FULL carries, kept here too so that a full message queue cannot lose it).
    bool TakeFullSignal();
    // Hands the buffer, with the number of frames stored and the key interval they were
    // stored with, to the key pass, which then owns it. Empty when there is none. Only while
    // not recording. `sense` receives the rotation sense measured from the stored frames
    // (unknown when they cannot tell), so the take is keyed in one sense throughout.
    std::unique_ptr<CFrameData[]> TakeBuffer(int* recordedCount, int* keyInterval = nullptr,
                                             sRotationSenseReport* sense = nullptr);
    // The model definitions of the connection, which the sense of a take is measured against.
    void SetDescriptions(const sDataDescriptions& defs);
    // Frees the buffer (after Stop).
    void Free();

    bool IsRecording() const { return bRecording.load(std::memory_order_acquire) != 0; }
    bool HasBuffer() const;
    int Slots() const;
    int StoredFrames() const;

    // Where the memory figure comes from; null restores the system's (platform/Memory.h).
    void SetAvailableMemoryProbe(AvailableMemoryProbe probe) { probe_ = probe; }

    // ---- Data thread ----

    // Stores the frame when its turn has come, or ends the recording when the buffer is full.
    void RecordFrame(int serverType, const sFrameOfMocapData& frame);

    // Bytes a buffer of the given sizes takes; false when it cannot be represented.
    static bool RequiredBytes(int slots, int recordsPerFrame, std::uint64_t* bytes);

    std::atomic<int> bRecording{0};

private:
    mutable std::mutex recordLock_;
    std::unique_ptr<CFrameData[]> RecordBuffer;
    int RecordSlots = 0;
    int RecordedCount = 0;
    int SkipCounter = 0;
    int interval_ = 0;  // the key interval taken when recording started
    HWND panel_ = nullptr;
    std::atomic<int> full_{0};
    AvailableMemoryProbe probe_ = nullptr;
    // Measures the stored frames as they are stored (RecordLock); anew with each Start.
    ostra::client::RotationSenseMeter senseMeter_;
};

// The module's one recording.
extern CRecording Recording;

}  // namespace ostra::plugin
