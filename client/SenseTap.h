// The client's own rotation-sense meter, between the engine and the caller's data callback:
// every stream frame passes the meter on its way to the caller. It measures anew on a new
// connection, when the engine sees the server start its frame numbers again and when the server's
// version changes, and traces each decision once (level 2). It learns the restarts and the
// version from the signs the engine's stream thread keeps for the frame it delivers, so a frame
// takes one lock on its way through: the tap's own.
#pragma once

#include <mutex>

#include "client/PalluxRecords.h"
#include "client/RotationSense.h"
#include "client/ServerSession.h"

namespace ostra::client {

class SenseTap {
public:
    // `signs` are read only inside OnFrame, on the thread that calls it.
    explicit SenseTap(const StreamSigns* signs) : signs_(signs) {}
    SenseTap(const SenseTap&) = delete;
    SenseTap& operator=(const SenseTap&) = delete;

    // Installed as the engine's data callback with the tap as its user pointer. [data thread]
    static void OnFrame(sFrameOfMocapData* frame, void* tap);

    // The caller's data callback, called after the meter has seen the frame. [any thread]
    void SetCallback(DataCallbackFunc callback, void* user);
    // A new connection begins: measure anew. [any thread]
    void NewConnection();
    // The model definitions the client has just decoded. [any thread]
    void SetDescriptions(const sDataDescriptions& defs);
    // [any thread]
    void SetMillimetresPerUnit(double millimetres);
    sRotationSenseReport Report() const;

private:
    // Adds the frame; writes the trace of a decision it brings into `decided`. [data thread]
    void Measure(const sFrameOfMocapData& frame, char* decided, int size);

    const StreamSigns* signs_;  // not owned
    mutable std::mutex lock_;
    // Under lock_:
    RotationSenseMeter meter_;
    DataCallbackFunc callback_ = nullptr;
    void* user_ = nullptr;
    bool fresh_ = true;          // no frame yet on this connection
    unsigned restartsSeen_ = 0;  // the engine's count of stream restarts at the last frame
    bool versionSeen_ = false;
    unsigned char version_[8] = {};  // the server's hostVer, then protocolVer
    bool traced_ = false;            // this decision has been traced
};

}  // namespace ostra::client
