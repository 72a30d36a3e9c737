// Reads a take file one record at a time, checking every length against the bytes the file
// holds. Nothing is read or allocated beyond what the file has: a damaged, foreign or
// future-version file ends in an error that names the offset where it went wrong, and a take
// cut short reads up to its last whole record.
//
//     ostra::take::FileSource file;
//     ostra::take::TakeError error;
//     if (!file.Open("session.plxtake", error)) { ... }
//     ostra::take::TakeReader reader(file);
//     ostra::take::TakeRecord record;
//     if (reader.Begin(error))
//         while (reader.Next(record, error) == ostra::take::TakeReader::Step::Record) { ... }
//     // Step::End: a complete take; Step::Error: error.message says what and where.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/take/TakeFormat.h"

namespace ostra::take {

struct TakeError {
    uint64_t offset = 0;    // where in the file the fault lies
    bool cutShort = false;  // the file ends early; the records before it are whole
    std::string message;    // one line, beginning "offset N: " or "cut short at offset N: "
};

// The bytes of a take: read in order, with a jump back to an offset for a second pass.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `count` bytes at the current position: false when they are not there.
    virtual bool Read(void* out, size_t count) = 0;
    virtual bool Seek(uint64_t offset) = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* bytes, size_t size)
        : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(void* out, size_t count) override;
    bool Seek(uint64_t offset) override;

private:
    const unsigned char* bytes_;
    size_t size_;
    size_t at_ = 0;
};

class FileSource : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    // Opens the file for reading: false with the system's reason in error.message.
    bool Open(const std::string& path, TakeError& error);
    uint64_t Size() const override { return size_; }
    bool Read(void* out, size_t count) override;
    bool Seek(uint64_t offset) override;

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

struct TakeRecord {
    RecordKind kind = RecordKind::End;
    uint64_t micros = 0;  // from the start of the recording
    uint64_t offset = 0;  // of the record's header in the file
    std::vector<unsigned char> bytes;
};

class TakeReader {
public:
    explicit TakeReader(ByteSource& source) : source_(source) {}

    // Reads and checks the file header.
    bool Begin(TakeError& error);

    enum class Step {
        Record,  // `record` holds the next record (identity, models or datagram)
        End,     // the end record: the take is complete, and nothing follows it
        Error,   // `error` tells what and where; the records read so far were whole
    };
    Step Next(TakeRecord& record, TakeError& error);

    // Goes back to the first record, as after Begin (for a take played again).
    bool Rewind();

    uint32_t FormatVersion() const { return version_; }
    uint64_t Offset() const { return offset_; }  // where the next record starts
    uint64_t RecordsRead() const { return records_; }

private:
    bool Fail(TakeError& error, uint64_t at, bool cutShort, const std::string& what);

    ByteSource& source_;
    uint32_t version_ = 0;
    uint64_t offset_ = 0;
    uint64_t records_ = 0;
    uint64_t lastMicros_ = 0;
    bool begun_ = false;
    bool finished_ = false;
};

// A whole take read once through: what a player needs before it starts, and the file's
// verdict.
struct TakeSummary {
    uint32_t formatVersion = 0;
    uint64_t records = 0;    // whole records, the end record not counted
    uint64_t datagrams = 0;  // of them, stream datagrams
    uint64_t firstDatagramMicros = 0;
    uint64_t lastDatagramMicros = 0;
    uint64_t wholeBytes = 0;  // the file up to the end of its last whole record
    bool complete = false;    // it ends with its end record
    uint64_t identities = 0;  // identity records
    uint64_t models = 0;      // model-definition records
    // The first of each, served before a player reaches any: bytes empty when there is none.
    TakeRecord firstIdentity;
    TakeRecord firstModels;
};

// Reads every record. True for a complete take; false with the error otherwise, the summary
// then covering the whole records before the fault.
bool SummarizeTake(ByteSource& source, TakeSummary& summary, TakeError& error);

}  // namespace ostra::take
