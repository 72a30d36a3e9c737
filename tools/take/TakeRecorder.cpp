/*
 * Sorts a client's incoming datagrams by message id and turns the ones worth keeping into timed
 * records in a memory buffer, which a background thread hands to the take writer. Tap forwards to
 * Add, which queues under the mutex, so the caller never waits for the disk itself. WriterLoop
 * swaps the buffer out under the same mutex and writes with it released. Stop raises the stopping
 * flag, joins the thread and only then closes the file, so the writer is never used by two threads
 * at once.
 */
#include "tools/take/TakeRecorder.h"

#include <algorithm>

namespace ostra::take {

namespace {

// Message identifiers of the protocol that the recorder tells apart.
enum : uint16_t {
    kPing = 0,
    kPingReply = 1,
    kTextRequest = 2,
    kTextReply = 3,
    kModelRequest = 4,
    kModelDefinition = 5,
    kFrameRequest = 6,
    kUnrecognizedRequest = 100,
};

constexpr auto kWriteEvery = std::chrono::milliseconds(20);
// What the tap may hold while the disk is slow: beyond it datagrams are counted as lost, so a
// stalled disk cannot take the memory of the process.
constexpr size_t kMaxPending = size_t{256} << 20;

}  // namespace

TakeRecorder::~TakeRecorder() {
    std::string ignored;
    Stop(ignored);
}

bool TakeRecorder::Start(const std::string& path, std::string& error) {
    if (thread_.joinable()) {
        error = "the recorder is already recording";
        return false;
    }
    if (!writer_.Create(path, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        start_ = Clock::now();
        running_ = true;
        stopping_ = false;
    }
    thread_ = std::thread([this] { WriterLoop(); });
    return true;
}

void TakeRecorder::Tap(const char* datagram, int bytes, void* recorder) {
    static_cast<TakeRecorder*>(recorder)->Add(datagram, bytes);
}

void TakeRecorder::Add(const char* datagram, int bytes) {
    if (datagram == nullptr || bytes < static_cast<int>(kMinDatagramBytes))
        return;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(datagram);
    // Both header fields are little-endian 16-bit values: bytes 05 00 give command 5, a model
    // definition.
    const uint16_t command = static_cast<uint16_t>(d[0] | d[1] << 8);
    const int claimed = d[2] | d[3] << 8;
    // The claimed length may exceed what arrived, so the smaller one wins: a claim of 500 in a
    // datagram of 104 bytes gives 100, and no read passes the end of the buffer.
    const int payloadBytes = (std::min)(claimed, bytes - 4);
    const unsigned char* payload = d + 4;
    switch (command) {
        case kPingReply: {
            if (payloadBytes < static_cast<int>(kIdentityBytes))
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            // Before the first identity the stored one is empty, so the size test fails and the
            // reply is queued.
            if (identity_.size() == kIdentityBytes &&
                std::equal(identity_.begin(), identity_.end(), payload))
                return;
            // The identity is remembered only once queued; one refused by Queue must not suppress
            // a later equal reply.
            if (Queue(RecordKind::Identity, payload, kIdentityBytes)) {
                identity_.assign(payload, payload + kIdentityBytes);
                ++counts_.identities;
            }
            return;
        }
        case kModelDefinition: {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Queue(RecordKind::Models, payload, static_cast<size_t>(payloadBytes)))
                ++counts_.models;
            return;
        }
        case kTextReply:
        case kUnrecognizedRequest:
        case kPing:
        case kTextRequest:
        case kModelRequest:
        case kFrameRequest:
            return;  // answers to this client's requests, or a client's own messages
        default: {
            // Stream datagrams are stored whole, with their four header bytes, whereas identities
            // and models keep the payload alone.
            const size_t count = (std::min)(static_cast<size_t>(bytes), size_t{kMaxDatagramBytes});
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.size() + count > kMaxPending) {
                ++counts_.lost;
                return;
            }
            if (Queue(RecordKind::Datagram, d, count))
                ++counts_.datagrams;
            return;
        }
    }
}

bool TakeRecorder::Queue(RecordKind kind, const void* bytes, size_t count) {
    if (!running_ || stopping_)
        return false;
    // Timed under the lock, so that the records of two listener threads stay in time order.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
    uint64_t micros =
        static_cast<uint64_t>((std::max)(elapsed.count(), decltype(elapsed.count()){0}));
    // Times never go back: if the last record has 1000 and this one comes out as 990, it is stored
    // as 1000.
    micros = (std::max)(micros, lastMicros_);
    lastMicros_ = micros;
    AppendRecord(pending_, kind, micros, bytes, count);
    ++pendingRecords_;
    return true;
}

void TakeRecorder::WriterLoop() {
    std::vector<unsigned char> batch;
    for (;;) {
        uint64_t records = 0;
        uint64_t last = 0;
        bool finish;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate makes the wait last the full interval unless Stop has been called, in
            // which case it ends at once.
            wake_.wait_for(lock, kWriteEvery, [this] { return stopping_; });
            // Read under the same lock as the swap: Queue refuses records once stopping_ is set,
            // so the batch taken with finish true is the last and nothing is left behind.
            finish = stopping_;
            // Swapping keeps the lock short whatever the batch size, and gives the emptied vector
            // back to Add with its capacity.
            batch.swap(pending_);
            records = pendingRecords_;
            pendingRecords_ = 0;
            last = lastMicros_;
        }
        if (records > 0) {
            writer_.AppendLaidOut(batch, records, last);
            std::string error;
            if (!writer_.Flush(error)) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Only the first failure's text is kept; the loop goes on emptying the buffer
                // afterwards, so memory stays bounded.
                if (!failed_)
                    error_ = error;
                failed_ = true;
            }
        }
        batch.clear();
        if (finish)
            return;
    }
}

bool TakeRecorder::Stop(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return true;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the mutex, because WriterLoop needs it to take its last batch; holding it
    // here would deadlock.
    thread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    std::string closeError;
    const bool closed = writer_.Close(closeError);
    std::lock_guard<std::mutex> lock(mutex_);
    // A write failure is reported ahead of a close error, since it came first.
    if (failed_) {
        error = error_;
        return false;
    }
    if (!closed) {
        error = closeError;
        return false;
    }
    return true;
}

RecorderCounts TakeRecorder::Counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

}  // namespace ostra::take
