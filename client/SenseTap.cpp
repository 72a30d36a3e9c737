/*
 * Passes each stream frame through the rotation-sense meter and then on to the caller's callback.
 * OnFrame does both; Measure compares the engine's restart count and the server's version with
 * those of the last frame and resets the meter when either moved. The setters and Report share one
 * lock with Measure, while the trace and the callback run after it is released.
 */
#include "client/SenseTap.h"

#include <cstdio>
#include <cstring>

#include "helpers/PalluxHelper.h"

namespace ostra::client {

void SenseTap::OnFrame(sFrameOfMocapData* frame, void* tap) {
    SenseTap& self = *static_cast<SenseTap*>(tap);
    DataCallbackFunc callback;
    void* user;
    char decided[256] = "";
    {
        std::lock_guard<std::mutex> hold(self.lock_);
        if (frame != nullptr) {
            self.Measure(*frame, decided, static_cast<int>(sizeof decided));
        }
        // Copied as a pair under the lock, so a concurrent SetCallback cannot join the old
        // function to the new user pointer.
        callback = self.callback_;
        user = self.user_;
    }
    // Outside the lock: the trace handler and the callback may ask for the sense.
    if (decided[0] != '\0') {
        PalluxHelper::TraceMessage(2, decided);
    }
    // A null frame skips the meter but still reaches the callback.
    if (callback != nullptr) {
        callback(frame, user);
    }
}

void SenseTap::Measure(const sFrameOfMocapData& frame, char* decided, int size) {
    // The engine tells a restart of the server's numbering (and learns the version again); the
    // frames after it start the measurement anew, as does a new version.
    const unsigned restarts = signs_->restarts;
    // On a connection's first frame the count is only recorded: NewConnection has emptied the
    // meter already, so a count gone from 3 to 4 in between resets nothing.
    bool restarted = !fresh_ && restarts != restartsSeen_;
    restartsSeen_ = restarts;
    fresh_ = false;
    // Bytes 6 and 7 stay zero, so comparing all 8 is well defined.
    unsigned char version[8] = {};
    std::memcpy(version, signs_->hostVer, 4);
    version[4] = signs_->protocol.major;
    version[5] = signs_->protocol.minor;
    restarted = restarted || (versionSeen_ && std::memcmp(version, version_, 8) != 0);
    std::memcpy(version_, version, 8);
    versionSeen_ = true;
    if (restarted) {
        meter_.Reset();
        traced_ = false;
    }
    meter_.AddFrame(frame);
    if (!traced_) {
        const sRotationSenseReport report = meter_.Report();
        if (report.sense != PalluxRotationSenseUnknown) {
            // Set even when the verbosity is too low to trace: raising the level later does not
            // bring this decision out.
            traced_ = true;
            if (PalluxHelper::UserVerbosityLevel >= 2) {
                const int prefix = std::snprintf(decided, static_cast<size_t>(size), "[Client] ");
                // The sentence goes on right behind the 9 characters of the prefix, which leaves
                // 247 of OnFrame's 256.
                RotationSenseMeter::Describe(report, decided + prefix, size - prefix);
            }
        }
    }
}

void SenseTap::SetCallback(DataCallbackFunc callback, void* user) {
    std::lock_guard<std::mutex> hold(lock_);
    callback_ = callback;
    user_ = user;
}

void SenseTap::NewConnection() {
    std::lock_guard<std::mutex> hold(lock_);
    meter_.Reset();
    fresh_ = true;  // the restarts counted so far are the last connection's
    versionSeen_ = false;
    traced_ = false;
}

void SenseTap::SetDescriptions(const sDataDescriptions& defs) {
    std::lock_guard<std::mutex> hold(lock_);
    meter_.SetDescriptions(defs);
    // Still decided here means the skeletons were the same, and the decision is not traced twice.
    if (meter_.Report().sense == PalluxRotationSenseUnknown) {
        traced_ = false;
    }
}

void SenseTap::SetMillimetresPerUnit(double millimetres) {
    std::lock_guard<std::mutex> hold(lock_);
    meter_.SetMillimetresPerUnit(millimetres);
}

sRotationSenseReport SenseTap::Report() const {
    std::lock_guard<std::mutex> hold(lock_);
    return meter_.Report();
}

}  // namespace ostra::client
