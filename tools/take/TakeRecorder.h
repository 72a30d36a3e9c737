// Records a take from a client's raw tap while the client goes on as before:
//
//     ostra::take::TakeRecorder recorder;
//     if (!recorder.Start("session.plxtake", error)) { ... }
//     client.SetRawCallback(ostra::take::TakeRecorder::Tap, &recorder);  // before Initialize
//     ...
//     client.Uninitialize();
//     recorder.Stop(error);  // the end record: a complete take
//
// From the datagrams the tap sees it keeps the server's identity (each ping reply that differs
// from the last one kept), the model definitions, and every other datagram the server sent as
// the stream; the replies to text requests are left out. The tap only copies into a buffer; a
// thread of the recorder writes it out every few milliseconds, so a crash loses at most those
// and the file still reads up to its last whole record. A unicast client that asks for single
// frames (PLX_FRAME_REQUEST) gets their replies recorded as part of the stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/take/TakeWriter.h"

namespace ostra::take {

struct RecorderCounts {
    uint64_t datagrams = 0;   // stream datagrams recorded
    uint64_t models = 0;      // model definitions recorded
    uint64_t identities = 0;  // identities recorded
    uint64_t lost = 0;        // datagrams not recorded because the disk fell too far behind
};

class TakeRecorder {
public:
    TakeRecorder() = default;
    ~TakeRecorder();  // stops as Stop does
    TakeRecorder(const TakeRecorder&) = delete;
    TakeRecorder& operator=(const TakeRecorder&) = delete;

    // Creates the take (never over an existing file) and starts its clock and writer.
    bool Start(const std::string& path, std::string& error);

    // For PalluxClient::SetRawCallback, with the recorder as the user pointer.
    static void Tap(const char* datagram, int bytes, void* recorder);
    // One datagram from the server, as it arrived; from any thread.
    void Add(const char* datagram, int bytes);

    // Writes what is left and the end record, and closes the file. True when every record
    // reached the file; false with the error otherwise. Later calls do nothing.
    bool Stop(std::string& error);

    RecorderCounts Counts() const;

private:
    void WriterLoop();
    // Lays out one record in pending_, under mutex_: false once stopping.
    bool Queue(RecordKind kind, const void* bytes, size_t count);

    using Clock = std::chrono::steady_clock;
    TakeWriter writer_;  // the writer thread's, and Start's and Stop's around it

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::vector<unsigned char> pending_;  // laid-out records not yet handed to the writer
    uint64_t pendingRecords_ = 0;
    Clock::time_point start_;
    uint64_t lastMicros_ = 0;
    std::vector<unsigned char> identity_;  // the last identity recorded
    RecorderCounts counts_;
    bool running_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace ostra::take
