/*
 * Builds a take in memory and writes it to disk in whole batches. Create puts the file header in
 * the buffer and flushes it, the append methods add records behind it, and Flush empties the
 * buffer into the file. Close adds the end record with the record count. A failed write is
 * remembered until the next Create, so nothing is written after a gap.
 */
#include "tools/take/TakeWriter.h"

#include <cerrno>
#include <cstring>

namespace ostra::take {

void AppendRecord(std::vector<unsigned char>& out, RecordKind kind, uint64_t micros,
                  const void* bytes, size_t count) {
    unsigned char header[kRecordHeaderBytes];
    PutU32(header, static_cast<uint32_t>(kind));
    PutU32(header + 4, static_cast<uint32_t>(count));
    PutU64(header + 8, micros);
    out.insert(out.end(), header, header + sizeof header);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // An empty record is just its header, and its bytes pointer may then be null.
    if (count > 0)
        out.insert(out.end(), p, p + count);
}

TakeWriter::~TakeWriter() {
    if (file_ != nullptr) {
        std::string ignored;
        Flush(ignored);
        std::fclose(file_);
    }
}

bool TakeWriter::Create(const std::string& path, std::string& error) {
    if (file_ != nullptr) {
        error = "a take is already open";
        return false;
    }
    // Opening for reading tests for an existing file first, because mode "wb" would empty it.
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        error = path + " already exists; a take is never written over (choose another name)";
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    unsigned char header[kFileHeaderBytes] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    PutU32(header + 8, kFormatVersion);
    buffer_.assign(header, header + sizeof header);
    records_ = 0;
    lastMicros_ = 0;
    failed_ = false;
    return Flush(error);
}

void TakeWriter::Append(RecordKind kind, uint64_t micros, const void* bytes, size_t count) {
    // A record given 900 after one at 1000 is stored as 1000, so readers see times that never
    // decrease.
    if (micros < lastMicros_)
        micros = lastMicros_;
    lastMicros_ = micros;
    AppendRecord(buffer_, kind, micros, bytes, count);
    ++records_;
}

void TakeWriter::AppendLaidOut(const std::vector<unsigned char>& bytes, uint64_t records,
                               uint64_t lastMicros) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    records_ += records;
    if (lastMicros > lastMicros_)
        lastMicros_ = lastMicros;
}

bool TakeWriter::Flush(std::string& error) {
    if (file_ == nullptr) {
        error = "no take is open";
        return false;
    }
    if (!failed_ && !buffer_.empty()) {
        const size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        // A short write skips the flush; either failure sets failed_, and later calls then write
        // nothing.
        failed_ = written != buffer_.size() || std::fflush(file_) != 0;
    }
    // Cleared on failure too, so that a dead disk does not let the buffer grow.
    buffer_.clear();
    if (failed_) {
        error = path_ + ": the take could not be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool TakeWriter::Close(std::string& error) {
    if (file_ == nullptr) {
        error = "no take is open";
        return false;
    }
    unsigned char count[kEndBytes];
    PutU64(count, records_);
    // Laid out directly rather than through Append, so the end record is not counted: after three
    // records it holds 3.
    AppendRecord(buffer_, RecordKind::End, lastMicros_, count, sizeof count);
    bool ok = Flush(error);
    // The file is closed even when the flush failed, but the flush error is then the one kept.
    if (std::fclose(file_) != 0 && ok) {
        error = path_ + ": the take could not be closed (" + std::strerror(errno) + ")";
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

}  // namespace ostra::take
