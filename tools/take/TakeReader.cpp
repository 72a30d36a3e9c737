/*
 * Reads take files from memory or disk and checks each record before handing it on. Begin
 * validates the file header, then Next returns one record per call and moves offset_ only past a
 * record that passed every check. A failure or the end record sets finished_, after which Next
 * gives errors until Begin or Rewind succeeds. SummarizeTake drives a reader through the whole
 * source to collect counts, first records and the length that is whole.
 */
#include "tools/take/TakeReader.h"

#include <cerrno>
#include <cstring>

namespace ostra::take {

namespace {

// Big files: the offset types of the platform, not long.
int SeekTo(std::FILE* file, uint64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), whence);
#else
    return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

uint64_t Tell(std::FILE* file) {
#ifdef _WIN32
    const long long at = _ftelli64(file);
#else
    const off_t at = ftello(file);
#endif
    // A failed query becomes size 0, which Begin then refuses as an empty file.
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

std::string Number(uint64_t n) {
    return std::to_string(static_cast<unsigned long long>(n));
}

// The most, or the exact number of, bytes a record of each kind holds; 0 for a kind this
// format does not have.
struct KindLimits {
    uint32_t least;
    uint32_t most;
};
KindLimits LimitsOf(uint32_t kind) {
    switch (static_cast<RecordKind>(kind)) {
        case RecordKind::Identity:
            return {kIdentityBytes, kIdentityBytes};
        case RecordKind::Models:
            return {0, kMaxModelsBytes};
        case RecordKind::Datagram:
            return {kMinDatagramBytes, kMaxDatagramBytes};
        case RecordKind::End:
            return {kEndBytes, kEndBytes};
    }
    // A minimum above the maximum fits no real kind, so Next can recognise this pair as unknown. A
    // minimum of 0 could not serve, since models records allow it.
    return {1, 0};
}

}  // namespace

bool MemorySource::Read(void* out, size_t count) {
    // Written as a subtraction because at_ + count could wrap; at_ never exceeds size_, as Read
    // and Seek both check before moving it.
    if (count > size_ - at_)
        return false;
    // memcpy must not be given a null pointer even for zero bytes, and an empty source may have
    // one.
    if (count > 0)
        std::memcpy(out, bytes_ + at_, count);
    at_ += count;
    return true;
}

bool MemorySource::Seek(uint64_t offset) {
    if (offset > size_)
        return false;
    at_ = static_cast<size_t>(offset);
    return true;
}

FileSource::~FileSource() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool FileSource::Open(const std::string& path, TakeError& error) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr || SeekTo(file_, 0, SEEK_END) != 0) {
        error.offset = 0;
        error.message = std::strerror(errno);
        return false;
    }
    // The size is taken once, at opening: bytes added later are not seen, and bytes removed later
    // show up as a failed Read.
    size_ = Tell(file_);
    return SeekTo(file_, 0, SEEK_SET) == 0;
}

bool FileSource::Read(void* out, size_t count) {
    return std::fread(out, 1, count, file_) == count;
}

bool FileSource::Seek(uint64_t offset) {
    // The size is checked here because the system's seek accepts positions past the end of a file.
    return offset <= size_ && SeekTo(file_, offset, SEEK_SET) == 0;
}

// Returns false so that Begin can return it directly; Next ignores the result and returns
// Step::Error. Setting finished_ keeps a reader from going on after a fault.
bool TakeReader::Fail(TakeError& error, uint64_t at, bool cutShort, const std::string& what) {
    error.offset = at;
    error.cutShort = cutShort;
    error.message = (cutShort ? "cut short at offset " : "offset ") + Number(at) + ": " + what;
    finished_ = true;
    return false;
}

bool TakeReader::Begin(TakeError& error) {
    begun_ = false;
    finished_ = false;
    const uint64_t size = source_.Size();
    unsigned char header[kFileHeaderBytes];
    const size_t have = size < sizeof header ? static_cast<size_t>(size) : sizeof header;
    if (!source_.Seek(0) || !source_.Read(header, have))
        return Fail(error, 0, false, "the file cannot be read");
    // A file too short for its magic is a take cut short only if what it has is the magic's start.
    const size_t magicHave = have < sizeof kMagic ? have : sizeof kMagic;
    // Only the bytes present are compared. A 3-byte file "PLX" matches and is reported below as
    // cut short at offset 3; an empty file would match too, so it is tested separately.
    if (std::memcmp(header, kMagic, magicHave) != 0 || size == 0)
        return Fail(error, 0, false, "not a take file (it does not begin with the take magic)");
    if (have < sizeof header) {
        return Fail(error, size, true,
                    "the take header needs " + Number(kFileHeaderBytes) + " bytes, the file has " +
                        Number(size));
    }
    version_ = ReadU32(header + 8);
    if (version_ == 0)
        return Fail(error, 8, false, "format version 0 is no take format");
    if (version_ > kFormatVersion) {
        return Fail(error, 8, false,
                    "format version " + Number(version_) +
                        " is newer than this program reads (up to " + Number(kFormatVersion) + ")");
    }
    // The source now stands at offset 16 as well. Next reads on from there without seeking, so
    // nothing else may move the source between calls.
    offset_ = kFileHeaderBytes;
    records_ = 0;
    lastMicros_ = 0;
    begun_ = true;
    return true;
}

bool TakeReader::Rewind() {
    TakeError ignored;
    return Begin(ignored);
}

TakeReader::Step TakeReader::Next(TakeRecord& record, TakeError& error) {
    if (!begun_ || finished_) {
        Fail(error, offset_, false, "no record to read (the take has ended)");
        return Step::Error;
    }
    const uint64_t size = source_.Size();
    // Cannot wrap: each accepted record was checked to fit, so offset_ stays within the size.
    const uint64_t remain = size - offset_;
    if (remain == 0) {
        Fail(error, offset_, true,
             "the take ends without its end record, after " + Number(records_) + " whole records");
        return Step::Error;
    }
    if (remain < kRecordHeaderBytes) {
        Fail(error, offset_, true,
             "a record header needs " + Number(kRecordHeaderBytes) + " bytes, " + Number(remain) +
                 " remain");
        return Step::Error;
    }
    unsigned char header[kRecordHeaderBytes];
    if (!source_.Read(header, sizeof header)) {
        Fail(error, offset_, false, "the file cannot be read");
        return Step::Error;
    }
    const uint32_t kind = ReadU32(header);
    const uint32_t length = ReadU32(header + 4);
    const uint64_t micros = ReadU64(header + 8);
    const KindLimits limits = LimitsOf(kind);
    if (limits.most == 0 && limits.least == 1) {
        Fail(error, offset_, false,
             "unknown record kind " + Number(kind) + " (a damaged take, or not a take)");
        return Step::Error;
    }
    const std::string name = KindName(static_cast<RecordKind>(kind));
    // Tested before the space that remains, so an impossible length is reported as damage, which
    // salvage does not accept, and never reaches the resize below.
    if (length < limits.least || length > limits.most) {
        const std::string holds = limits.least == limits.most
                                      ? "exactly " + Number(limits.most)
                                      : Number(limits.least) + " to " + Number(limits.most);
        Fail(error, offset_, false,
             "the " + name + " record claims " + Number(length) + " bytes; one holds " + holds);
        return Step::Error;
    }
    // With 100 bytes remaining, 84 are left after the header, so a length of 90 means a cut. The
    // subtraction cannot wrap, since a whole header was found above.
    if (length > remain - kRecordHeaderBytes) {
        Fail(error, offset_, true,
             "the " + name + " record there needs " + Number(length) + " bytes after its header, " +
                 Number(remain - kRecordHeaderBytes) + " remain");
        return Step::Error;
    }
    // Equal times are accepted; only a step backwards is an error.
    if (micros < lastMicros_) {
        Fail(error, offset_, false,
             "the " + name + " record's time " + Number(micros) +
                 " us comes before the previous record's " + Number(lastMicros_) + " us");
        return Step::Error;
    }
    record.kind = static_cast<RecordKind>(kind);
    record.micros = micros;
    record.offset = offset_;
    record.bytes.resize(length);
    if (length > 0 && !source_.Read(record.bytes.data(), length)) {
        Fail(error, offset_, false, "the file cannot be read");
        return Step::Error;
    }
    if (record.kind == RecordKind::End) {
        const uint64_t counted = ReadU64(record.bytes.data());
        // The end record does not count itself: after one identity, one models and ten datagram
        // records it must say 12.
        if (counted != records_) {
            Fail(error, offset_, false,
                 "the end record counts " + Number(counted) + " records, the take holds " +
                     Number(records_));
            return Step::Error;
        }
        const uint64_t after = remain - kRecordHeaderBytes - length;
        if (after != 0) {
            Fail(error, offset_ + kRecordHeaderBytes + length, false,
                 Number(after) + " bytes follow the end record");
            return Step::Error;
        }
        // Moves past the end record, so that SummarizeTake gets the full file size as wholeBytes.
        offset_ = size;
        finished_ = true;
        return Step::End;
    }
    // For an identity record right after the file header: 16 + 16 + 264 puts the next record at
    // 296.
    offset_ += kRecordHeaderBytes + length;
    lastMicros_ = micros;
    ++records_;
    return Step::Record;
}

bool SummarizeTake(ByteSource& source, TakeSummary& summary, TakeError& error) {
    summary = TakeSummary();
    TakeReader reader(source);
    if (!reader.Begin(error))
        return false;
    summary.formatVersion = reader.FormatVersion();
    TakeRecord record;
    // Ends for any input, because each record returned moves the reader on by at least its 16-byte
    // header.
    for (;;) {
        // Where this step's record starts, and so, if the step fails, where the whole records end.
        const uint64_t at = reader.Offset();
        const TakeReader::Step step = reader.Next(record, error);
        if (step == TakeReader::Step::Error) {
            summary.wholeBytes = at;
            return false;
        }
        if (step == TakeReader::Step::End) {
            summary.wholeBytes = reader.Offset();
            summary.complete = true;
            return true;
        }
        ++summary.records;
        switch (record.kind) {
            case RecordKind::Datagram:
                // The count is tested before it rises, so only the first datagram sets this time;
                // the identity and models cases keep their first record the same way.
                if (summary.datagrams++ == 0)
                    summary.firstDatagramMicros = record.micros;
                summary.lastDatagramMicros = record.micros;
                break;
            case RecordKind::Identity:
                if (summary.identities++ == 0)
                    summary.firstIdentity = record;
                break;
            case RecordKind::Models:
                if (summary.models++ == 0)
                    summary.firstModels = record;
                break;
            case RecordKind::End:
                break;
        }
    }
}

}  // namespace ostra::take
