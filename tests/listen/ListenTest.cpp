// pallux-listen's pieces: its command line, its lines of text and JSON, its counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tools/pallux-listen/FrameStats.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/ListenOptions.h"

namespace palluxlisten {
namespace {

TEST(ListenOptions, FlagsDefaultsAndErrors) {
    // These options are filled twice: first from an empty command line, which must leave the
    // defaults, then from a full one that overrides them.
    ListenOptions o;
    std::string error;
    ASSERT_EQ(ParseListenOptions({}, o, error), ParseResult::Run);
    EXPECT_EQ(o.local, "127.0.0.1");
    EXPECT_EQ(o.server, "127.0.0.1");
    EXPECT_EQ(o.commandPort, 1510);
    EXPECT_EQ(o.dataPort, 1511);
    EXPECT_EQ(o.timeout, 10.0);

    // Mixes the two spellings of a value, as a separate argument and after an equals sign.
    // Switches such as --unicast and --json take none.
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

    // Each row must fail alone. Among them are ports outside 1 to 65535, a verbosity one above the
    // 4 accepted earlier, a timeout of zero, options whose value is absent or empty, and a switch
    // that is given a value.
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
        {"--record", ""},
        {"--record"},
    };
    for (const auto& args : bad) {
        // New options for every row, so that nothing parsed for one row can affect the next.
        ListenOptions fresh;
        EXPECT_EQ(ParseListenOptions(args, fresh, error), ParseResult::Error) << args[0];
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(ParseListenOptions({"--help"}, o, error), ParseResult::Help);
}

TEST(FrameStats, MissingNumbersAndRate) {
    FrameStats s;
    EXPECT_EQ(s.Rate(), 0.0);
    // Gaps are counted from the number received just before, even when that one was late. 14 after
    // 11 adds 2. The repeated 15 and the 12 count as out of order and add nothing missing, but 12
    // becomes the new reference: 13 follows it without a gap, and 20 after 13 adds 20 - 13 - 1 =
    // 6.
    const int numbers[] = {10, 11, 14, 15, 15, 12, 13, 20};
    double t = 0.0;
    for (int n : numbers) {
        s.Add(n, t);
        t += 0.01;
    }
    EXPECT_EQ(s.Received(), 8);
    EXPECT_EQ(s.Missing(), 2 + 6);  // 12-13 before 14, 16-19 before 20 (after 13)
    EXPECT_EQ(s.OutOfOrder(), 2);   // the second 15, and 12
    // Eight frames span seven intervals of 0.01 s, so the rate is 7 / 0.07 = 100, not 8 / 0.07.
    EXPECT_NEAR(s.Rate(), 100.0, 1e-6);
    EXPECT_NEAR(s.Seconds(), 0.07, 1e-9);
}

std::unique_ptr<sFrameOfMocapData> Frame() {
    std::unique_ptr<sFrameOfMocapData> f(new sFrameOfMocapData);
    // Counts that are not set below must read as zero; the expected "loose markers 0" depends on
    // it.
    std::memset(f.get(), 0, sizeof *f);
    f->frameNumber = 7;
    f->markerSetCount = 1;
    f->rigidBodyCount = 2;
    f->skeletonCount = 1;
    f->labeledMarkerCount = 3;
    // Only the first of the two bodies gets values, which is enough because the frame line
    // describes just the first body.
    f->rigidBodies[0] =
        sRigidBodySample{5, 1.0f, 2.0f, 3.0f, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, 0};
    return f;
}

TEST(ListenFormat, FrameLineAsTextAndJson) {
    auto f = Frame();
    EXPECT_EQ(ListenFormat(false).Frame(*f, "01:02:03:04.0"),
              "frame 7  01:02:03:04.0  marker sets 1  loose markers 0  rigid bodies 2  "
              "skeletons 1  labeled markers 3  body 5 at (1.000, 2.000, 3.000) rotation "
              "(0.000, 0.000, 0.000, 1.000)");
    // JSON writes the numbers in short form, 1 rather than the 1.000 of the text line.
    EXPECT_EQ(ListenFormat(true).Frame(*f, "01:02:03:04.0"),
              "{\"frame\":7,\"timecode\":\"01:02:03:04.0\",\"markerSets\":1,\"looseMarkers\":0,"
              "\"rigidBodies\":2,\"skeletons\":1,\"labeledMarkers\":3,\"firstRigidBody\":{\"id\":5,"
              "\"position\":[1,2,3],\"orientation\":[0,0,0,1]}}");
    // No body; a position that is not a number stays valid JSON.
    f->rigidBodyCount = 0;
    EXPECT_NE(ListenFormat(true).Frame(*f, "x").find("\"firstRigidBody\":null"), std::string::npos);
    f->rigidBodyCount = 1;
    // JSON has no literal for NaN, so the coordinate becomes null while its neighbours keep their
    // values.
    f->rigidBodies[0].x = std::nanf("");
    EXPECT_NE(ListenFormat(true).Frame(*f, "x").find("\"position\":[null,2,3]"), std::string::npos);
}

TEST(ListenFormat, NamesAreEscapedAndBounded) {
    sServerDescription s;
    // Without a terminator the formatter has to stop at the end of the field: exactly 256
    // characters may appear, followed by the closing quote.
    std::memset(&s, 'A', sizeof s);  // no NUL anywhere in the names
    s.connected = 1;
    const std::string line = ListenFormat(true).Server(s);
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
    // An entry of a type the formatter does not name, with a null pointer: it still gets its own
    // line in the text, and in JSON it shows its type number alone.
    models->entries[1] = {9, nullptr};
    const auto text = ListenFormat(false).Models(models.get());
    // A heading and one line for each of the two entries; the JSON form puts all models into its
    // first line.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], "model definitions: 2");
    EXPECT_EQ(text[1], "  rigid body \"Prop\", id 3");
    EXPECT_EQ(ListenFormat(true).Models(models.get())[0],
              "{\"models\":[{\"type\":\"rigidBody\",\"name\":\"Prop\",\"id\":3},{\"type\":9}]}");
    EXPECT_EQ(ListenFormat(false).Models(nullptr)[0], "model definitions: none (no answer)");

    TimeoutReport r = {};
    r.seconds = 10;
    // A count of -1 is reported as "none" in the third line.
    r.modelDefinitions = -1;
    r.group = "239.255.42.99:1511";
    r.interfaceUsed = "127.0.0.1";
    r.serverEndpoint = "127.0.0.1:1510";
    const auto lines = ListenFormat(false).Timeout(r);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "  ping reply: none (nothing answered at 127.0.0.1:1510)");
    EXPECT_EQ(lines[2], "  model definitions: none");
    EXPECT_EQ(lines[3],
              "  stream: multicast group 239.255.42.99:1511 joined on interface 127.0.0.1");

    // Frames came from the server's address, but it never answered the ping.
    r.framesHeld = 12;
    const auto held = ListenFormat(false).Timeout(r);
    // Held frames add one line, placed right after the heading, where the ping reply stood before;
    // hence five lines instead of four.
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(held[0], "pallux-listen: no frame delivered within 10 s.");
    EXPECT_EQ(held[1],
              "  frames: 12 arrived, none delivered: the server has not answered the ping, so "
              "its protocol version is unknown");
    // The two closing braces in the searched text pin framesHeld as the last member of a nested
    // object.
    EXPECT_NE(ListenFormat(true).Timeout(r)[0].find("\"framesHeld\":12}}"), std::string::npos);
}

}  // namespace
}  // namespace palluxlisten
