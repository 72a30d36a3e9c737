// The take file: what the reader accepts, the error it gives for each kind of damage (with
// the offset), what the writer lays out, and what the recorder keeps of a client's datagrams.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "take/TakeBytes.h"
#include "tools/take/TakeReader.h"
#include "tools/take/TakeRecorder.h"
#include "tools/take/TakeWriter.h"

namespace ostra::take {
namespace {

using ostra::take::RecordKind;

// Feeds hand-laid takes to the reader, and compares what the writer and recorder put on disk with
// the same byte layout. The damage tests go through Summarize, which returns the verdict, the
// summary and the error together, so a failed read can still be checked for what it counted before
// it failed. MakeSmallTake supplies the bytes and the record offsets from which the expected
// errors are worked out. The writer and recorder tests go through a real temporary file, and the
// recorder's is then walked record by record with the reader.
struct Read {
    bool complete;
    ostra::take::TakeSummary summary;
    ostra::take::TakeError error;
};

// The source is built on a pointer into the caller's bytes, so they must live until SummarizeTake
// returns. A temporary passed as the argument does, since it lasts to the end of the calling
// expression.
Read Summarize(const Bytes& bytes) {
    ostra::take::MemorySource source(bytes.data(), bytes.size());
    Read r;
    r.complete = ostra::take::SummarizeTake(source, r.summary, r.error);
    return r;
}

// Walks the take with Begin and then Next until End, and afterwards checks the same bytes through
// SummarizeTake, so that the two ways of reading agree.
TEST(TakeReader, ReadsACompleteTakeRecordByRecord) {
    const SmallTake take = MakeSmallTake();
    ostra::take::MemorySource source(take.bytes.data(), take.bytes.size());
    ostra::take::TakeReader reader(source);
    ostra::take::TakeError error;
    ASSERT_TRUE(reader.Begin(error)) << error.message;
    EXPECT_EQ(reader.FormatVersion(), 1u);
    // The end record is not in this list: the reader reports it as Step::End, not as a record.
    const RecordKind kinds[] = {RecordKind::Identity, RecordKind::Models, RecordKind::Datagram,
                                RecordKind::Datagram, RecordKind::Datagram};
    ostra::take::TakeRecord record;
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(reader.Next(record, error), ostra::take::TakeReader::Step::Record)
            << error.message;
        EXPECT_EQ(record.kind, kinds[i]);
        // Offsets count from the start of the file, so the first record is at 16, just after the
        // file header. The identity record takes 16 + 264 bytes, which puts the models record at
        // 296.
        EXPECT_EQ(record.offset, take.starts[i]);
    }
    // The record still holds what the fifth Next put there, the last frame.
    EXPECT_EQ(record.micros, 21000u);
    EXPECT_EQ(record.bytes, EmptyFrame(9));
    EXPECT_EQ(reader.Next(record, error), ostra::take::TakeReader::Step::End);
    // Played again from the start.
    ASSERT_TRUE(reader.Rewind());
    // Next is called straight after Rewind, without a second Begin, and gives the first record
    // again.
    ASSERT_EQ(reader.Next(record, error), ostra::take::TakeReader::Step::Record);
    EXPECT_EQ(record.kind, RecordKind::Identity);
    EXPECT_EQ(record.bytes, Identity("Halden", 2, 3));

    const Read r = Summarize(take.bytes);
    ASSERT_TRUE(r.complete) << r.error.message;
    // The end record is not counted, which matches the 5 that it carries itself.
    EXPECT_EQ(r.summary.records, 5u);
    EXPECT_EQ(r.summary.datagrams, 3u);
    EXPECT_EQ(r.summary.identities, 1u);
    EXPECT_EQ(r.summary.models, 1u);
    // Only datagrams set these two times; the identity at 100 us and the models at 150 us do not.
    EXPECT_EQ(r.summary.firstDatagramMicros, 1000u);
    EXPECT_EQ(r.summary.lastDatagramMicros, 21000u);
    // In a complete take this takes in the end record too: 496 + 24 = 520 bytes.
    EXPECT_EQ(r.summary.wholeBytes, take.bytes.size());
}

// Cut anywhere, a take gives the records before the cut and says where it ends: at every
// record boundary (the end record missing) and inside every record.
TEST(TakeReader, ATakeCutAnywhereReadsUpToItsLastWholeRecord) {
    const SmallTake take = MakeSmallTake();
    // Starts at 16, where the file header is whole and no record has begun, and stops one byte
    // short of the full 520.
    for (size_t cut = 16; cut < take.bytes.size(); ++cut) {
        const Bytes bytes(take.bytes.begin(), take.bytes.begin() + static_cast<long>(cut));
        const Read r = Summarize(bytes);
        EXPECT_FALSE(r.complete) << cut;
        EXPECT_TRUE(r.error.cutShort) << cut << ": " << r.error.message;
        size_t whole = 0;  // records that end at or before the cut
        // The bound of 5 keeps the index inside starts, which has six entries. With a cut at 300,
        // starts[1] = 296 fits and starts[2] = 316 does not, so one record is whole and the error
        // must name offset 296.
        while (whole < 5 && take.starts[whole + 1] <= cut)
            ++whole;
        EXPECT_EQ(r.summary.records, whole) << cut;
        EXPECT_EQ(r.summary.wholeBytes, take.starts[whole]) << cut;
        // The error names where the unfinished record begins, not the cut itself.
        EXPECT_EQ(r.error.offset, take.starts[whole]) << cut;
        const std::string where =
            "cut short at offset " + std::to_string(take.starts[whole]) + ": ";
        // rfind with position 0 can match only at the start, so this is a prefix check; the rest
        // of the message depends on where the cut falls.
        EXPECT_EQ(r.error.message.rfind(where, 0), 0u) << r.error.message;
        // On a boundary there is no partial record to describe, so the message gives the missing
        // end record and the count instead.
        if (cut == take.starts[whole]) {
            EXPECT_NE(r.error.message.find("ends without its end record, after " +
                                           std::to_string(whole) + " whole records"),
                      std::string::npos)
                << r.error.message;
        }
    }
    // Inside the file header.
    for (size_t cut = 1; cut < 16; ++cut) {
        // Here the offset in the error is the length of the file, unlike a cut inside a record,
        // which names the record's start.
        const Read r =
            Summarize(Bytes(take.bytes.begin(), take.bytes.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(r.complete);
        if (cut < 8)
            continue;  // too short to tell from a foreign file's first bytes: either error
        EXPECT_EQ(r.error.message, "cut short at offset " + std::to_string(cut) +
                                       ": the take header needs 16 bytes, the file has " +
                                       std::to_string(cut));
    }
}

TEST(TakeReader, DamagedForeignAndNewerFilesNameTheirOffset) {
    const SmallTake good = MakeSmallTake();
    // Overwrites bytes in a copy of the good take without changing its length, so the offsets in
    // good.starts still hold. The patch must lie inside the take, since the index is not checked.
    auto patched = [&good](size_t at, std::initializer_list<unsigned char> bytes) {
        Bytes b = good.bytes;
        size_t i = at;
        for (unsigned char v : bytes)
            b[i++] = v;
        return b;
    };
    // The first datagram record, at 316, and the end record, at 496. In a record header the kind
    // is at +0, the length at +4 and the time at +8; the payload begins at +16.
    const size_t frame = good.starts[2];
    const size_t end = good.starts[5];
    Bytes trailing = good.bytes;
    trailing.push_back(0);
    // An empty frame's record is 16 + 44 = 60 bytes, so the second one starts at 16 + 60 = 76, the
    // offset expected below. There is no end record, but the time error comes first.
    Bytes backwards = FileHeader();
    Record(backwards, 3, 500, EmptyFrame(1));
    Record(backwards, 3, 400, EmptyFrame(2));
    // The expected error is the one about the size of a datagram, not about a file cut short: the
    // length is held against the limits of its kind before the bytes that remain.
    Bytes huge = FileHeader();
    Put32(huge, 3);
    Put32(huge, 0xFFFFFFF0u);  // a length that lies far past the file
    Put64(huge, 0);
    // The counterpart of huge: 40 is an allowed length, so the error is about the 10 bytes that
    // are left after the record header.
    Bytes pastEnd = FileHeader();
    Put32(pastEnd, 3);
    Put32(pastEnd, 40);  // within a datagram's size, beyond the file
    Put64(pastEnd, 0);
    pastEnd.resize(pastEnd.size() + 10);

    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    // Patched numbers are little-endian: {9, 1, 0, 0} is 9 + 256 = 265. The patch at end + 16
    // skips the end record's header and changes its count from 5 to 4.
    const std::vector<Case> cases = {
        {"wrong magic", patched(0, {'P', 'K', 3, 4}),
         "offset 0: not a take file (it does not begin with the take magic)"},
        {"empty file", Bytes(),
         "offset 0: not a take file (it does not begin with the take magic)"},
        {"future version", patched(8, {2, 0, 0, 0}),
         "offset 8: format version 2 is newer than this program reads (up to 1)"},
        {"version 0", patched(8, {0, 0, 0, 0}), "offset 8: format version 0 is no take format"},
        {"unknown kind", patched(frame, {9, 0, 0, 0}),
         "offset " + std::to_string(frame) +
             ": unknown record kind 9 (a damaged take, or not a take)"},
        {"identity of another size", patched(good.starts[0] + 4, {9, 1, 0, 0}),
         "offset 16: the identity record claims 265 bytes; one holds exactly 264"},
        {"datagram shorter than a header", patched(frame + 4, {3, 0, 0, 0}),
         "offset " + std::to_string(frame) +
             ": the datagram record claims 3 bytes; one holds 4 to 100004"},
        {"length past any datagram", huge,
         "offset 16: the datagram record claims 4294967280 bytes; one holds 4 to 100004"},
        {"length past the file", pastEnd,
         "cut short at offset 16: the datagram record there needs 40 bytes after its header, "
         "10 remain"},
        {"time going back", backwards,
         "offset 76: the datagram record's time 400 us comes before the previous record's 500 "
         "us"},
        {"end record miscounting", patched(end + 16, {4, 0, 0, 0}),
         "offset " + std::to_string(end) + ": the end record counts 4 records, the take holds 5"},
        {"bytes after the end", trailing,
         "offset " + std::to_string(good.bytes.size()) + ": 1 bytes follow the end record"},
    };
    for (const Case& c : cases) {
        const Read r = Summarize(c.bytes);
        EXPECT_FALSE(r.complete) << c.what;
        EXPECT_EQ(r.error.message, c.message) << c.what;
        // Damage must not be reported as a cut; the one case whose record runs past the end of the
        // file is exempt.
        EXPECT_FALSE(r.error.cutShort && std::string(c.what) != "length past the file") << c.what;
    }
}

// Writes a file into the test's temporary folder and reads it back whole.
struct TempFile {
    // Named for the moment too: another run of the suite may be at the same test.
    explicit TempFile(const std::string& name)
        : path(testing::TempDir() + "/" + name +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
        // Create refuses a path that exists, so a leftover file would fail the test before it
        // began.
        std::remove(path.c_str());
    }
    ~TempFile() { std::remove(path.c_str()); }
    // Binary mode keeps the bytes as they are; in text mode Windows would translate line ends and
    // take the 0x1A in the magic for the end of the file. A file that cannot be opened reads as
    // empty.
    Bytes Contents() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string path;
};

// Appends the records of MakeSmallTake with the same times, so the file can be compared byte for
// byte, first after Flush and again after Close.
TEST(TakeWriter, LaysOutTheFormatAndNeverWritesOverATake) {
    TempFile file("writer.plxtake");
    const SmallTake expected = MakeSmallTake();
    std::string error;
    {
        ostra::take::TakeWriter w;
        ASSERT_TRUE(w.Create(file.path, error)) << error;
        const Bytes identity = Identity("Halden", 2, 3);
        const Bytes models = {0, 0, 0, 0};
        w.Append(RecordKind::Identity, 100, identity.data(), identity.size());
        w.Append(RecordKind::Models, 150, models.data(), models.size());
        ASSERT_TRUE(w.Flush(error));
        // Flushed records are on disk before the take is closed: a crash keeps them.
        EXPECT_EQ(file.Contents(),
                  Bytes(expected.bytes.begin(),
                        expected.bytes.begin() + static_cast<long>(expected.starts[2])));
        for (int n = 7; n <= 9; ++n) {
            const Bytes frame = EmptyFrame(n);
            // Gives 1000, 11000 and 21000 us for frames 7, 8 and 9, as in MakeSmallTake.
            w.Append(RecordKind::Datagram, 1000 + 10000 * static_cast<uint64_t>(n - 7),
                     frame.data(), frame.size());
        }
        // Close adds the end record: its count of 5 and its time, that of the last record, must
        // match the expected bytes.
        ASSERT_TRUE(w.Close(error)) << error;
    }
    EXPECT_EQ(file.Contents(), expected.bytes);

    ostra::take::TakeWriter again;
    EXPECT_FALSE(again.Create(file.path, error));
    EXPECT_EQ(error,
              file.path + " already exists; a take is never written over (choose another name)");
    // The refused Create must also leave the existing take as it was, neither emptied nor
    // shortened.
    EXPECT_EQ(file.Contents(), expected.bytes);
}

TEST(TakeRecorder, KeepsIdentityChangesModelsAndTheStreamButNotReplies) {
    TempFile file("recorder.plxtake");
    std::string error;
    ostra::take::TakeRecorder recorder;
    ASSERT_TRUE(recorder.Start(file.path, error)) << error;
    // Tap is a static function that gets its recorder through the last argument, so the test calls
    // it directly with made-up datagrams and needs no client or socket.
    auto tap = [&recorder](const Bytes& d) {
        ostra::take::TakeRecorder::Tap(reinterpret_cast<const char*>(d.data()),
                                       static_cast<int>(d.size()), &recorder);
    };
    const Bytes reply = Datagram(1, Identity("Ostra", 2, 1));
    Bytes cut = EmptyFrame(3);
    // Four header bytes and 6 of the 40 payload bytes that the header claims.
    cut.resize(10);      // arrived short of what its header says: kept as it came
    tap(EmptyFrame(1));  // before the ping reply
    tap(reply);
    tap(reply);                            // a keep-alive: the same identity, not again
    tap(Datagram(5, Bytes{0, 0, 0, 0}));   // model definitions
    tap(Datagram(3, Bytes{'o', 'k', 0}));  // a text reply: not the stream
    tap(Datagram(100, Bytes()));           // unrecognised request: not the stream
    tap(EmptyFrame(2));
    tap(Datagram(8, Bytes{'h', 'i', 0}));  // a message string is part of the stream
    tap(cut);
    tap(Bytes{7, 0});                           // shorter than a header: no datagram
    tap(Datagram(1, Identity("Ostra", 2, 3)));  // the server came back with another version
    ASSERT_TRUE(recorder.Stop(error)) << error;
    const ostra::take::RecorderCounts counts = recorder.Counts();
    // Frames 1 and 2, the message string and the short frame; the replies and the two-byte
    // datagram are left out.
    EXPECT_EQ(counts.datagrams, 4u);
    EXPECT_EQ(counts.models, 1u);
    // The repeated reply adds nothing, while the change from 2.1 to 2.3 adds a second identity.
    EXPECT_EQ(counts.identities, 2u);

    const Bytes bytes = file.Contents();
    ostra::take::MemorySource source(bytes.data(), bytes.size());
    ostra::take::TakeReader reader(source);
    ostra::take::TakeError failure;
    ASSERT_TRUE(reader.Begin(failure));
    // Identity and models records hold the payload without the datagram header, while stream
    // datagrams are kept whole. The order is that of arrival, so frame 1 comes before the first
    // identity.
    const std::vector<std::pair<RecordKind, Bytes>> expected = {
        {RecordKind::Datagram, EmptyFrame(1)},
        {RecordKind::Identity, Identity("Ostra", 2, 1)},
        {RecordKind::Models, Bytes{0, 0, 0, 0}},
        {RecordKind::Datagram, EmptyFrame(2)},
        {RecordKind::Datagram, Datagram(8, Bytes{'h', 'i', 0})},
        {RecordKind::Datagram, cut},
        {RecordKind::Identity, Identity("Ostra", 2, 3)},
    };
    ostra::take::TakeRecord record;
    for (const auto& e : expected) {
        ASSERT_EQ(reader.Next(record, failure), ostra::take::TakeReader::Step::Record)
            << failure.message;
        EXPECT_EQ(record.kind, e.first);
        EXPECT_EQ(record.bytes, e.second);
    }
    EXPECT_EQ(reader.Next(record, failure), ostra::take::TakeReader::Step::End) << failure.message;
    // Stopped, it takes nothing more.
    tap(EmptyFrame(4));
    EXPECT_EQ(recorder.Counts().datagrams, 4u);
}

}  // namespace
}  // namespace ostra::take
