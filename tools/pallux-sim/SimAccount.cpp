/*
 * Writes the stream's account as JSON lines through one stdio file. Open must succeed before
 * anything is recorded; Sent then adds a line per call and Close adds the totals and ends the
 * file. file_ is the only state: while it is null, Sent and Close do nothing, so a caller without
 * an account need not check first.
 */
#include "tools/pallux-sim/SimAccount.h"

#include <cerrno>
#include <cstring>

#include "tools/pallux-sim/SimServer.h"

namespace ostra::sim {

// Reached with an open file when Close was not called: the lines written so far are kept, but
// there is no totals line.
SimAccount::~SimAccount() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool SimAccount::Open(const std::string& path, std::string& error) {
    // Mode "w" empties an existing file, so an account never continues an earlier one.
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write the account to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SimAccount::Sent(int64_t index, int32_t frameNumber, bool malformed, const FrameSample& frame,
                      ProtocolVersion v) {
    if (file_ == nullptr)
        return;
    // The sample may hold data that this protocol version leaves out of the payload. Such counts
    // are written as 0, to agree with what a client can receive.
    const size_t skeletons = v.HasSkeletons() ? frame.skeletons.size() : 0;
    const size_t labeled = v.HasLabeledMarkers() ? frame.labeledMarkers.size() : 0;
    std::fprintf(file_,
                 "{\"index\":%lld,\"frame\":%d,\"malformed\":%s,\"timecode\":%u,\"subframe\":%u,"
                 "\"markerSets\":%zu,\"looseMarkers\":%zu,\"rigidBodies\":%zu,\"skeletons\":%zu,"
                 "\"labeledMarkers\":%zu,\"firstRigidBody\":",
                 static_cast<long long>(index), frameNumber, malformed ? "true" : "false",
                 frame.timecode, frame.timecodeSubframe, frame.markerSets.size(),
                 frame.looseMarkers.size(), frame.rigidBodies.size(), skeletons, labeled);
    // The line so far ends after "firstRigidBody": with its outer object still open, so both
    // branches must supply a value, the closing brace and the newline.
    if (frame.rigidBodies.empty()) {
        std::fputs("null}\n", file_);
        return;
    }
    // As a client prints a float it received: six significant digits.
    const RigidBodySample& b = frame.rigidBodies[0];
    std::fprintf(file_,
                 "{\"id\":%d,\"position\":[%.6g,%.6g,%.6g],\"orientation\":[%.6g,%.6g,%.6g,%.6g]}}"
                 "\n",
                 b.id, static_cast<double>(b.position.x), static_cast<double>(b.position.y),
                 static_cast<double>(b.position.z), static_cast<double>(b.qx),
                 static_cast<double>(b.qy), static_cast<double>(b.qz), static_cast<double>(b.qw));
}

void SimAccount::Close(const SimCounters& c) {
    if (file_ == nullptr)
        return;
    std::fprintf(file_,
                 "{\"done\":{\"framesGenerated\":%llu,\"framesSent\":%llu,\"dropped\":%llu,"
                 "\"duplicated\":%llu,\"reordered\":%llu,\"malformed\":%llu,\"restarts\":%llu,"
                 "\"sendFailures\":%llu}}\n",
                 static_cast<unsigned long long>(c.framesGenerated),
                 static_cast<unsigned long long>(c.framesSent),
                 static_cast<unsigned long long>(c.framesDropped),
                 static_cast<unsigned long long>(c.framesDuplicated),
                 static_cast<unsigned long long>(c.framesReordered),
                 static_cast<unsigned long long>(c.malformedSent),
                 static_cast<unsigned long long>(c.restarts),
                 static_cast<unsigned long long>(c.sendFailures));
    std::fclose(file_);
    // Keeps the destructor from closing the file a second time and turns later calls into no-ops.
    file_ = nullptr;
}

}  // namespace ostra::sim
