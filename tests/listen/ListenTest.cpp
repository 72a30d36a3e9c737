// pallux-listen's pieces: its command line, its lines of text and JSON, its counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tools/pallux-listen/FrameStats.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/ListenOptions.h"

namespace ostra::listen {
namespace {

// Feeds argument lists, frame numbers and structs filled by hand to three separate pieces and
// compares the counts and strings that come out. ParseListenOptions fills a ListenOptions and
// answers Run, Help or Error. FrameStats takes frames one at a time through Add, so the order of
// calls matters, and NewNumbering has to fall between the right two frames. ListenFormat then
// turns frames, counts and socket figures into text, or into JSON when made with true. Most
// expected strings are spelled out, so changed wording or a moved JSON field fails here.
TEST(ListenOptions, FlagsDefaultsAndErrors) {
    ListenOptions o;
    std::string error;
    ASSERT_EQ(ParseListenOptions({}, o, error), ParseResult::Run);
    EXPECT_EQ(o.local, "127.0.0.1");
    EXPECT_EQ(o.server, "127.0.0.1");
    EXPECT_EQ(o.commandPort, 1510);
    EXPECT_EQ(o.dataPort, 1511);
    EXPECT_EQ(o.timeout, 10.0);

    ASSERT_EQ(ParseListenOptions({"--local", "10.1.2.3", "--server=10.1.2.4", "--command-port",
                                  "1600", "--data-port=1601", "--multicast-address", "239.1.2.3",
                                  "--unicast", "--verbosity", "4", "--frames", "25", "--json",
                                  "--timeout", "2.5", "--record", "take.plxtake"},
                                 o, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(o.local, "10.1.2.3");
    EXPECT_EQ(o.server, "10.1.2.4");
    EXPECT_EQ(o.commandPort, 1600);
    EXPECT_EQ(o.dataPort, 1601);
    EXPECT_EQ(o.multicastAddress, "239.1.2.3");
    EXPECT_TRUE(o.unicast && o.json);
    EXPECT_EQ(o.verbosity, 4);
    EXPECT_EQ(o.frames, 25);
    EXPECT_EQ(o.timeout, 2.5);
    EXPECT_EQ(o.record, "take.plxtake");

    const std::vector<std::vector<std::string>> bad = {
        {"--command-port", "0"},
        {"--data-port", "70000"},
        {"--verbosity", "5"},
        {"--frames", "-1"},
        {"--timeout", "0"},
        {"--timeout", "x"},
        {"--local"},
        {"--nonsense"},
        {"--json=1"},
        {"--server", "a.very.long.host.name"},
        {"--stats", "0"},
        {"--stats"},
        {"--list-interfaces=1"},
        {"--record", ""},
        {"--record"},
        {"--multicast-address", "300.1.1.1"},
        {"--multicast-address", "10.1.2.3"},
        {"--data-port", "1510"},
        {"--command-port", "1600", "--data-port", "1600"},
    };
    for (const auto& args : bad) {
        // New options for each entry, so ports or flags taken from an earlier one cannot cause or
        // hide an error.
        ListenOptions fresh;
        EXPECT_EQ(ParseListenOptions(args, fresh, error), ParseResult::Error) << args[0];
        // The error names the flag at fault (the last one given, when two disagree).
        const std::string& flag = args[args.size() >= 3 ? 2 : 0];
        // Cuts the flag at its equals sign: for "--json=1" the error has to contain "--json".
        EXPECT_NE(error.find(flag.substr(0, flag.find('='))), std::string::npos) << error;
    }
    // Unicast uses neither the group nor the data port.
    ListenOptions unicast;
    EXPECT_EQ(
        ParseListenOptions({"--unicast", "--multicast-address", "10.1.2.3", "--data-port", "1510"},
                           unicast, error),
        ParseResult::Run);
    EXPECT_EQ(ParseListenOptions({"--help"}, o, error), ParseResult::Help);

    ListenOptions more;
    ASSERT_EQ(ParseListenOptions({"--stats", "0.5", "--list-interfaces"}, more, error),
              ParseResult::Run);
    EXPECT_EQ(more.stats, 0.5);
    EXPECT_TRUE(more.listInterfaces);
    // o was filled by the long command line above, which named none of these three, so it must
    // still show their defaults.
    EXPECT_EQ(o.stats, 0.0);
    EXPECT_FALSE(o.listInterfaces);
    EXPECT_FALSE(o.quiet);

    // Quiet silences the client's progress messages unless they are asked for.
    struct Quiet {
        std::vector<std::string> args;
        int verbosity;
    };
    // Alone, --quiet brings the verbosity down to 0. A level given outright wins, whether it comes
    // after --quiet (3) or before it (2), so the parser must remember that one was given and not
    // just apply the flags in turn.
    for (const Quiet& q : {Quiet{{"--quiet"}, 0}, Quiet{{"--quiet", "--verbosity", "3"}, 3},
                           Quiet{{"--verbosity=2", "--quiet"}, 2}}) {
        ListenOptions quiet;
        ASSERT_EQ(ParseListenOptions(q.args, quiet, error), ParseResult::Run) << error;
        EXPECT_TRUE(quiet.quiet);
        EXPECT_EQ(quiet.verbosity, q.verbosity) << q.args.size();
    }
    EXPECT_EQ(ParseListenOptions({"--quiet=1"}, o, error), ParseResult::Error);
}

TEST(FrameStats, RateGapsAndBytes) {
    FrameStats s;
    // With no frames there is no time span to divide by, and the rate is 0.
    EXPECT_EQ(s.Rate(), 0.0);
    const double times[] = {0.0, 0.01, 0.02, 0.05, 0.06, 0.07};
    int n = 0;
    for (double t : times)
        s.Add(n++, t, 100);
    EXPECT_EQ(s.Received(), 6);
    // Six frames enclose five intervals, so the rate is 5 / 0.07, about 71.4 a second, and not 6 /
    // 0.07.
    EXPECT_NEAR(s.Rate(), 5 / 0.07, 1e-6);
    EXPECT_NEAR(s.Seconds(), 0.07, 1e-9);
    // The widest step between neighbours is from 0.02 to 0.05.
    EXPECT_NEAR(s.LargestGap(), 0.03, 1e-9);
    EXPECT_EQ(s.Bytes(), 600);
}

// Both ends are included: Range(0, 50) holds 51 numbers.
std::vector<int32_t> Range(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int32_t n = from; n <= to; ++n)
        v.push_back(n);
    return v;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Each number counted once: a late frame fills its gap, a repeat is a duplicate, a numbering
// that starts again is a restart, a lone far frame a stray.
TEST(FrameStats, EachNumberCountedOnce) {
    struct Case {
        const char* name;
        std::vector<int32_t> numbers;
        int64_t missing, duplicates, outOfOrder, restarts;
    };
    // In the first case 12 and 13 come late and fill their gap (2 out of order), 15 comes twice (1
    // duplicate), and 20 leaves 16 to 19 open (4 missing). In "a late frame never double counted"
    // 60 runs ahead, so 52 to 59 and then 51 are the 9 late ones and nothing stays missing. A low
    // number counts as a restart once the stream goes on from it; a lone 5 between 300 and 301 is
    // just out of order. The extreme numbers lie 4294967295 apart, which does not fit in 32 bits.
    const Case cases[] = {
        {"gaps, a repeat and late frames", {10, 11, 14, 15, 15, 12, 13, 20}, 4, 1, 2, 0},
        {"neighbours swapped", {0, 2, 1, 4, 3, 5, 7, 6}, 0, 0, 3, 0},
        {"a late frame never double counted", Join({Range(0, 50), {60}, Range(52, 59), {51}}), 0, 0,
         9, 0},
        {"repeats", {0, 1, 1, 2, 2, 2, 3}, 0, 3, 0, 0},
        {"a repeat of a late frame", {0, 2, 1, 1, 3}, 0, 1, 1, 0},
        {"a frame before the first", {5, 6, 3, 7}, 1, 0, 1, 0},
        {"restart", Join({Range(0, 199), Range(0, 50)}), 0, 0, 0, 1},
        {"restarts, a frame lost between",
         Join({Range(0, 198), Range(0, 99), Range(101, 149), Range(1, 9)}), 1, 0, 0, 2},
        {"restart with the last old frame after the first new one",
         Join({Range(0, 198), {0, 199}, Range(1, 50)}), 0, 0, 1, 1},
        {"restart with a repeat of its first frame", Join({Range(0, 199), {0, 0}, Range(1, 9)}), 0,
         1, 0, 1},
        {"a lone stray far behind", Join({Range(0, 300), {5}, Range(301, 310)}), 0, 0, 1, 0},
        {"replays far behind, again and again",
         Join({Range(0, 300), {5}, Range(301, 303), {9}, Range(304, 306), {2}, Range(307, 310)}), 0,
         0, 3, 0},
        {"a jump ahead is missing frames", {0, 1, 1000, 1001}, 998, 0, 0, 0},
        {"a jump ahead no outage explains", Join({Range(0, 9), Range(900000, 900009)}), 0, 0, 0, 1},
        {"extreme numbers", {2147483647, -2147483647 - 1, -2147483647, 0}, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        FrameStats s;
        // Frames arrive 1 ms apart whatever their numbers, so the cases differ in their numbering
        // alone.
        double t = 0.0;
        for (int32_t n : c.numbers)
            s.Add(n, t += 0.001);
        // Received counts arrivals, so repeats, late frames and strays are included.
        EXPECT_EQ(s.Received(), static_cast<int64_t>(c.numbers.size())) << c.name;
        EXPECT_EQ(s.Missing(), c.missing) << c.name;
        EXPECT_EQ(s.Duplicates(), c.duplicates) << c.name;
        EXPECT_EQ(s.OutOfOrder(), c.outOfOrder) << c.name;
        EXPECT_EQ(s.Restarts(), c.restarts) << c.name;
    }
}

// The client told a restart, then withdrew it (the numbering before went on: two servers on
// one source port). Whichever numbering is delivered after, nothing counts as a restart,
// missing or out of order; told and withdrawn before any frame of it, nothing changes.
TEST(FrameStats, AWithdrawnRestartIsNotCounted) {
    struct Case {
        const char* name;
        std::vector<int32_t> before, after;  // the frames delivered around the restart told
        std::vector<int32_t> afterWithdrawal;
    };
    // Going from 50 to 5000 skips 4949 numbers. After the withdrawal these may count neither as
    // missing nor as a restart, whether the stream returns to 51 or goes on from 5002. The third
    // case has no frame in between, so the stream must look as if nothing had been told.
    const Case cases[] = {
        {"the numbering before is delivered again", Range(0, 50), {5000, 5001}, Range(51, 80)},
        {"the new one goes on", Range(0, 50), {5000, 5001}, Range(5002, 5030)},
        {"withdrawn before a frame of it", Range(0, 50), {}, Range(51, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStats s;
        double t = 0.0;
        for (int32_t n : c.before)
            s.Add(n, t += 0.001);
        // Called between two frames: it says that the frames added from here on belong to a new
        // numbering.
        s.NewNumbering();
        for (int32_t n : c.after)
            s.Add(n, t += 0.001);
        // Takes the announcement back after frames of the new numbering may already have been
        // counted, so their effect on the restart and missing counts has to be undone too.
        s.NoNewNumbering();
        for (int32_t n : c.afterWithdrawal)
            s.Add(n, t += 0.001);
        EXPECT_EQ(s.Restarts(), 0);
        EXPECT_EQ(s.Missing(), 0);
        EXPECT_EQ(s.OutOfOrder(), 0);
        EXPECT_EQ(s.Duplicates(), 0);
    }
    FrameStats s;
    s.NoNewNumbering();  // told before the first frame counted
    for (int32_t n = 0; n < 10; ++n)
        s.Add(n, n * 0.001);
    s.NewNumbering();
    // Once a restart has been told, a single frame is enough to count it. There is no wait for
    // more low numbers, as there is when the numbers alone suggest one.
    s.Add(0, 0.02);
    EXPECT_EQ(s.Restarts(), 1);
}

// A long stream with repeats and replays far behind: each stray counted once, nothing missing.
TEST(FrameStats, RepeatsAndReplaysOverALongStream) {
    FrameStats s;
    double t = 0.0;
    int64_t replays = 0, repeats = 0;
    for (int32_t n = 0; n < 100000; ++n) {
        s.Add(n, t += 0.001);
        // The lower bound keeps n - 500 from going negative; the first replay comes at 582, the
        // first multiple of 97 past 500, and sends 82 again.
        if (n % 97 == 0 && n >= 500) {
            s.Add(n - 500, t += 0.001);
            ++replays;
        }
        // At multiples of 97 * 89 = 8633 the replay comes between a frame and its repeat. The
        // repeat must still count as a duplicate, so the replay may not disturb the newest number.
        if (n % 89 == 0) {
            s.Add(n, t += 0.001);
            ++repeats;
        }
    }
    EXPECT_EQ(s.Missing(), 0);
    EXPECT_EQ(s.Restarts(), 0);
    // A number repeated at once is a duplicate, while one sent again from 500 behind counts as out
    // of order. Equality here shows that the replays do not slip into this count.
    EXPECT_EQ(s.Duplicates(), repeats);
    // The last replay may still wait for the stream to go on past it.
    EXPECT_GE(s.OutOfOrder(), replays - 1);
    EXPECT_LE(s.OutOfOrder(), replays);
}

// Builds frame 7 with its counts set but just the first rigid body filled in. That is enough,
// because the line prints the counts and the first body without going through the other arrays.
// The memset makes the rest zero, which is where "loose markers 0" in the expected text comes
// from.
std::unique_ptr<sFrameOfMocapData> Frame() {
    std::unique_ptr<sFrameOfMocapData> f(new sFrameOfMocapData);
    std::memset(f.get(), 0, sizeof *f);
    f->frameNumber = 7;
    f->markerSetCount = 1;
    f->rigidBodyCount = 2;
    f->skeletonCount = 1;
    f->labeledMarkerCount = 3;
    f->rigidBodies[0] =
        sRigidBodySample{5, 1.0f, 2.0f, 3.0f, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, 0};
    return f;
}

TEST(ListenFormat, FrameLineAsTextAndJson) {
    auto f = Frame();
    // Text prints coordinates with three decimals, while JSON writes the shortest form: 1.000 in
    // one is 1 in the other.
    EXPECT_EQ(ListenFormat(false).Frame(*f, "01:02:03:04.0"),
              "frame 7  01:02:03:04.0  marker sets 1  loose markers 0  rigid bodies 2  "
              "skeletons 1  labeled markers 3  body 5 at (1.000, 2.000, 3.000) rotation "
              "(0.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(ListenFormat(true).Frame(*f, "01:02:03:04.0"),
              "{\"frame\":7,\"timecode\":\"01:02:03:04.0\",\"markerSets\":1,\"looseMarkers\":0,"
              "\"rigidBodies\":2,\"skeletons\":1,\"labeledMarkers\":3,\"firstRigidBody\":{\"id\":5,"
              "\"position\":[1,2,3],\"orientation\":[0,0,0,1]}}");
    // No body; a position that is not a number stays valid JSON.
    f->rigidBodyCount = 0;
    // The first entry still holds body 5 here; the count of 0 decides that it is not printed.
    EXPECT_NE(ListenFormat(true).Frame(*f, "x").find("\"firstRigidBody\":null"), std::string::npos);
    f->rigidBodyCount = 1;
    // JSON has no way to write a NaN, so that one coordinate becomes null and its neighbours keep
    // their values.
    f->rigidBodies[0].x = std::nanf("");
    EXPECT_NE(ListenFormat(true).Frame(*f, "x").find("\"position\":[null,2,3]"), std::string::npos);
}

TEST(ListenFormat, NamesAreEscapedAndBounded) {
    sServerDescription s;
    std::memset(&s, 'A', sizeof s);  // no NUL anywhere in the names
    // Set after the fill, because the memset also overwrote this field with 'A' bytes.
    s.connected = 1;
    const std::string line = ListenFormat(true).Server(s);
    // Exactly 256 letters and then the closing quote: reading has to stop at the end of the name's
    // array, since the bytes that follow are letters too.
    EXPECT_NE(line.find("\"app\":\"" + std::string(256, 'A') + "\""), std::string::npos);
    EXPECT_EQ(JsonString("a\"b\\c\n\x01\xff"), "\"a\\\"b\\\\c\\u000a\\u0001\\u00ff\"");
}

TEST(ListenFormat, ModelsAndTimeout) {
    sRigidBodyDef body = {};
    std::strcpy(body.name, "Prop");
    body.id = 3;
    std::unique_ptr<sDataDescriptions> models(new sDataDescriptions());
    models->descriptionCount = 2;
    models->entries[0] = {DESC_RIGID_BODY, &body};
    // A type without a name in the formatter, and with no data behind it. The line must come from
    // the type number alone, and JSON then gives just {"type":9}.
    models->entries[1] = {9, nullptr};
    const auto text = ListenFormat(false).Models(models.get());
    // A heading and one line for each of the two entries. JSON puts all models into a single line,
    // hence the index 0 below.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], "model definitions: 2");
    EXPECT_EQ(text[1], "  rigid body \"Prop\", id 3");
    EXPECT_EQ(ListenFormat(true).Models(models.get())[0],
              "{\"models\":[{\"type\":\"rigidBody\",\"name\":\"Prop\",\"id\":3},{\"type\":9}]}");
    // A null pointer means that the request for models got no answer, which is reported
    // differently from a list that is empty.
    EXPECT_EQ(ListenFormat(false).Models(nullptr)[0], "model definitions: none (no answer)");

    TimeoutReport r = {};
    r.seconds = 10;
    // -1 stands for no definitions received, printed as "none".
    r.modelDefinitions = -1;
    r.group = "239.255.42.99:1511";
    r.interfaceUsed = "127.0.0.1";
    r.serverEndpoint = "127.0.0.1:1510";
    const auto lines = ListenFormat(false).Timeout(r);
    // The four lines are the headline, the ping reply, the model definitions and the stream's
    // address. Later checks rely on this order, as further lines are put in among them or at the
    // end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "  ping reply: none (nothing answered at 127.0.0.1:1510)");
    EXPECT_EQ(lines[2], "  model definitions: none");
    EXPECT_EQ(lines[3],
              "  stream: multicast group 239.255.42.99:1511 joined on interface 127.0.0.1");

    // Frames came from the server's address, but it never answered the ping.
    r.framesHeld = 12;
    const auto held = ListenFormat(false).Timeout(r);
    // The held frames add a line right after the headline. The headline itself now says
    // "delivered", because frames did arrive.
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(held[0], "pallux-listen: no frame delivered within 10 s.");
    EXPECT_EQ(held[1],
              "  frames: 12 arrived, none delivered: the server has not answered the ping, so "
              "its protocol version is unknown");
    EXPECT_NE(ListenFormat(true).Timeout(r)[0].find(
                  "\"framesHeld\":12,\"serverMode\":null,\"interrupted\":false}}"),
              std::string::npos);

    // Ctrl-C before the time-out says so; the mode the server was heard in names the flag.
    r.framesHeld = 0;
    r.interrupted = true;
    r.seconds = 1.25;
    r.pingReply = true;
    r.serverMode = "unicast";
    const auto hinted = ListenFormat(false).Timeout(r);
    // The line on held frames is gone again, and the hint on the server's mode takes the last
    // place, index 4.
    ASSERT_EQ(hinted.size(), 5u);
    EXPECT_EQ(hinted[0], "pallux-listen: interrupted after 1.25 s: no frame arrived.");
    EXPECT_EQ(hinted[4],
              "  the server streams by unicast (frames came when asked that way): add --unicast");
    // The hint turns round with the mode heard: a unicast server asks for the flag, a multicast
    // one for leaving it out.
    r.serverMode = "multicast";
    EXPECT_NE(ListenFormat(false).Timeout(r)[4].find("leave out --unicast"), std::string::npos);
    EXPECT_NE(ListenFormat(true).Timeout(r)[0].find(
                  "\"serverMode\":\"multicast\",\"interrupted\":true}}"),
              std::string::npos);
}

// The rotation sense: a sentence in text, and in JSON the sense's name or null with the
// figures it rests on, also at the end of the summary.
TEST(ListenFormat, RotationSenseInWordsAndInTheSummary) {
    // The figures are the frames used, then the residuals in millimetres for the right-hand and
    // the left-hand reading. The smaller one wins, here 0.25 for the left. The text names the
    // winner in millimetres and the other in centimetres, so 410 becomes 41.0 cm.
    const sRotationSenseReport known{PalluxRotationSenseLeftHand, 42, 410.0, 0.25};
    const sRotationSenseReport unknown{PalluxRotationSenseUnknown, 0, 0.0, 0.0};
    EXPECT_EQ(ListenFormat(false).RotationSense(known),
              "Rotation sense of the stream: left-hand (over 42 frames: 0.2 mm against 41.0 cm "
              "the other way).");
    // With no sense known, the text leaves the residuals out and gives just the number of frames.
    // JSON keeps the same fields and sets the sense to null.
    EXPECT_EQ(ListenFormat(false).RotationSense(unknown),
              "Rotation sense of the stream: not known yet (0 frames tell).");
    EXPECT_EQ(ListenFormat(true).RotationSense(known),
              "{\"rotationSense\":\"left-hand\",\"rotationFramesUsed\":42,"
              "\"residualRightMm\":410,\"residualLeftMm\":0.25}");
    FrameStats s;
    s.Add(1, 0.0, 100);
    // The report is an optional last argument. Without it, as in the next test, the summary ends
    // after the socket fields.
    const std::string summary = ListenFormat(true).Summary(s, SocketHealth(), &unknown);
    EXPECT_NE(summary.find(",\"rotationSense\":null,\"rotationFramesUsed\":0,"
                           "\"residualRightMm\":0,\"residualLeftMm\":0}}"),
              std::string::npos)
        << summary;
}

TEST(ListenFormat, SummaryAndStatsKeepTheirFieldsAndAddTheNewOnes) {
    FrameStats s;
    double t = 0.0;
    // The 2 comes twice (1 duplicate), 3 arrives after 4 and fills its gap (1 out of order), and 5
    // never comes (1 missing). Six frames 0.01 s apart span 0.05 s, which makes the rate 5 / 0.05
    // = 100 and the bytes 600 / 0.05 = 12000 a second.
    for (int n : {1, 2, 2, 4, 3, 6})
        s.Add(n, t += 0.01, 100);
    SocketHealth h;
    // Marks the socket figures as read. A default SocketHealth, as in the stats report further
    // down, prints these fields as null and not as 0, so unknown cannot be taken for no drops.
    h.known = true;
    h.sockets = 2;
    // The total of the two kinds below: 7 for a full buffer and 0 for a bad checksum.
    h.drops = 7;
    h.smallestBuffer = 1048576;
    h.bufferDrops = 7;
    h.checksumDrops = 0;
    h.systemCounts = true;
    h.systemBufferErrors = 9;
    // Held frames are kept apart from the frames received, which stay at 6.
    s.SetHeld(3);
    EXPECT_EQ(ListenFormat(true).Summary(s, h),
              "{\"summary\":{\"framesReceived\":6,\"framesMissing\":1,\"outOfOrder\":1,"
              "\"seconds\":0.05,\"rate\":100,\"largestGap\":0.01,\"bytesPerSecond\":12000,"
              "\"duplicates\":1,\"restarts\":0,\"framesHeld\":3,\"secondStreams\":0,"
              "\"framesStray\":0,\"framesOtherStream\":0,"
              "\"framesUnreadable\":0,\"systemDrops\":7,"
              "\"receiveBuffer\":1048576,"
              "\"receiveBufferAdvice\":null,\"bufferDrops\":7,\"checksumDrops\":0,"
              "\"systemBufferErrors\":9,\"systemChecksumErrors\":0}}");
    EXPECT_EQ(
        ListenFormat(false).Summary(s, h),
        "summary: 6 frames received, 1 missing by frame number, 1 out of order, 100.0 "
        "frames a second over 0.05 s; 1 duplicates, 0 restarts, largest gap 0.010 s, 12000 "
        "bytes a second, 3 held back for a ping reply, 7 dropped by the system for a full receive "
        "buffer, 0 for a bad checksum");
    // Bad checksums the system discarded before any socket counted them.
    h.systemChecksumErrors = 2;
    EXPECT_NE(ListenFormat(false).Summary(s, h).find(
                  "7 dropped by the system for a full receive buffer, 0 for a bad checksum (the "
                  "system discarded 2 with a bad checksum meanwhile, on any of its sockets)"),
              std::string::npos);
    // Both kinds on the system meanwhile: the sockets' drops stay one count.
    h.bufferDrops = h.checksumDrops = -1;
    // With the split by kind at -1, meaning not known, the system's own counts of 9 and 4 are the
    // only hint at the cause. They cover all sockets, so the text must not divide the 7 drops by
    // them.
    h.systemChecksumErrors = 4;
    const std::string both = ListenFormat(false).Summary(s, h);
    EXPECT_NE(both.find(", 7 dropped by the system for a full receive buffer or a bad checksum "
                        "(the system cannot tell which: it counted 9 and 4 on all its sockets "
                        "meanwhile)"),
              std::string::npos)
        << both;
    // In JSON the unknown split becomes null for both kinds, while the total of 7 stays.
    EXPECT_NE(ListenFormat(true).Summary(s, h).find(
                  "\"systemDrops\":7,\"receiveBuffer\":1048576,\"receiveBufferAdvice\":null,"
                  "\"bufferDrops\":null,\"checksumDrops\":null,\"systemBufferErrors\":9,"
                  "\"systemChecksumErrors\":4}}"),
              std::string::npos);
    // The rate, the bytes a second and the largest gap belong to the report's own interval, so 50
    // is printed here and not the 100 of the whole run. The counts are read through the pointer to
    // s, which therefore has to outlive the report.
    const StatsReport r{50.0, 5000.0, 0.25, &s, SocketHealth()};
    EXPECT_EQ(ListenFormat(true).Stats(r),
              "{\"stats\":{\"rate\":50,\"framesReceived\":6,\"missing\":1,\"outOfOrder\":1,"
              "\"bytesPerSecond\":5000,\"largestGap\":0.25,\"duplicates\":1,\"restarts\":0,"
              "\"framesHeld\":3,\"secondStreams\":0,\"framesStray\":0,\"framesOtherStream\":0,"
              "\"framesUnreadable\":0,\"systemDrops\":null,\"receiveBuffer\":null,"
              "\"receiveBufferAdvice\":null,\"bufferDrops\":null,\"checksumDrops\":null,"
              "\"systemBufferErrors\":null,\"systemChecksumErrors\":null}}");
    // With no socket figures the text drops that part altogether, where JSON keeps the fields as
    // null.
    EXPECT_EQ(ListenFormat(false).Stats(r),
              "stats: 50.0 frames a second, 1 missing, 1 duplicates, 1 out of order, 0 restarts, "
              "5000 bytes a second, largest gap 0.250 s, 3 held back for a ping reply");
    // What the client dropped for other reasons, each kind by itself.
    FrameStats::Dropped dropped;
    dropped.stray = 2;
    dropped.otherStream = 5;
    dropped.unreadable = 1;
    // r points at s, so the same report shows the new counts without being built again.
    s.SetDropped(dropped);
    EXPECT_NE(ListenFormat(true).Stats(r).find("\"framesStray\":2,\"framesOtherStream\":5,"
                                               "\"framesUnreadable\":1,"),
              std::string::npos);
    // The text names these kinds because they are above zero; the line printed earlier, with all
    // of them at 0, left them out. JSON lists them either way.
    EXPECT_NE(ListenFormat(false).Stats(r).find(
                  "3 held back for a ping reply, 2 dropped as duplicates or a new numbering's "
                  "first frame, 1 unreadable, 5 frames of a second stream dropped"),
              std::string::npos)
        << ListenFormat(false).Stats(r);
    // In text the first address carries the note on the default choice. JSON gives the bare
    // addresses in the same order, so a reader has to know that the first one is special.
    EXPECT_EQ(ListenFormat(false).Interfaces({"10.0.0.2", "127.0.0.1"}),
              (std::vector<std::string>{
                  "10.0.0.2  (the client takes this one when --local is \"\")", "127.0.0.1"}));
    EXPECT_EQ(ListenFormat(true).Interfaces({"10.0.0.2", "127.0.0.1"}),
              (std::vector<std::string>{"{\"interfaces\":[\"10.0.0.2\",\"127.0.0.1\"]}"}));
}

}  // namespace
}  // namespace ostra::listen
