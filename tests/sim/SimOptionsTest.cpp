// The command line: good flags land in their fields, bad values and impossible combinations
// are refused with a line naming the flag.
#include <gtest/gtest.h>

#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {
namespace {

// The arguments mix both spellings, a value after the flag and a value joined by an equals sign,
// and include switches that take no value. Most values differ from the defaults, so a flag that
// was parsed but not stored would show.
TEST(SimOptions, FlagsLandInTheirFields) {
    SimOptions o;
    std::string error;
    std::vector<std::string> args = {"--local",
                                     "127.0.0.2",
                                     "--command-port=0",
                                     "--data-port",
                                     "0",
                                     "--unicast",
                                     "--app",
                                     "ostra",
                                     "--toes",
                                     "--rotation-sense",
                                     "left-hand",
                                     "--protocol",
                                     "2.1",
                                     "--rate",
                                     "60",
                                     "--skeletons",
                                     "3",
                                     "--rigid-bodies",
                                     "0",
                                     "--frames",
                                     "10",
                                     "--duration",
                                     "1.5",
                                     "--delay",
                                     "0.5",
                                     "--drop",
                                     "0.25",
                                     "--duplicate",
                                     "0.5",
                                     "--reorder",
                                     "1",
                                     "--malformed",
                                     "0",
                                     "--restart-every",
                                     "7",
                                     "--seed",
                                     "4294967295",
                                     "--multicast-address",
                                     "239.1.2.3"};
    ASSERT_EQ(ParseSimOptions(args, o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.localAddress, "127.0.0.2");
    EXPECT_EQ(o.commandPort, 0);
    EXPECT_EQ(o.dataPort, 0);
    EXPECT_TRUE(o.unicast);
    EXPECT_EQ(o.app, App::Ostra);
    EXPECT_TRUE(o.toes);
    EXPECT_EQ(o.rotationSense, RotationSense::LeftHand);
    EXPECT_EQ(o.protocolMajor, 2);
    EXPECT_EQ(o.protocolMinor, 1);
    EXPECT_EQ(o.rate, 60.0);
    EXPECT_EQ(o.skeletons, 3);
    EXPECT_EQ(o.rigidBodies, 0);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.duration, 1.5);
    EXPECT_EQ(o.delay, 0.5);
    EXPECT_EQ(o.drop, 0.25);
    EXPECT_EQ(o.duplicate, 0.5);
    EXPECT_EQ(o.reorder, 1.0);
    EXPECT_EQ(o.restartEvery, 7);
    // This is the largest seed that fits 32 bits; the next number up is among the refused values
    // below.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.multicastAddress, "239.1.2.3");
    // Both ports are 0 here and still pass, although two equal ports such as 5000 and 5000 are
    // refused as a combination. The toes are accepted because the app is ostra.
    EXPECT_TRUE(ValidateSimOptions(o, error)) << error;

    // An untouched object shows that the defaults are valid together, without any flag having to
    // repair them.
    SimOptions defaults;
    EXPECT_EQ(defaults.commandPort, 1510);
    EXPECT_EQ(defaults.dataPort, 1511);
    EXPECT_EQ(defaults.rate, 100.0);
    EXPECT_EQ(defaults.rotationSense, RotationSense::RightHand);
    EXPECT_TRUE(ValidateSimOptions(defaults, error)) << error;
    // Help is a result of its own, neither Run nor Error, so a caller can tell a request for the
    // usage text from a mistake.
    EXPECT_EQ(ParseSimOptions({"--help"}, o, error), ParseResult::Help);
    EXPECT_NE(SimUsage().find("--restart-every"), std::string::npos);

    // Only parsing is checked for a replay. Validation also looks for the take, and would refuse a
    // file that does not exist, as the last combination below shows.
    SimOptions replay;
    ASSERT_EQ(ParseSimOptions({"--replay", "a.plxtake", "--speed=0.5", "--loop", "--salvage"},
                              replay, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(replay.replay, "a.plxtake");
    EXPECT_EQ(replay.speed, 0.5);
    EXPECT_TRUE(replay.loop && replay.salvage);
}

TEST(SimOptions, BadValuesAreRefusedNamingTheFlag) {
    // Each row is refused by the parser alone, before any combination is considered. Several sit
    // one step past a limit, such as port 65536 or 101 skeletons. The nan row matters because
    // every ordered comparison with it is false, so a test for being below 0 or above 1 would let
    // it through. A count written as 1e3 is refused too, and so is a switch given a value or a
    // flag left without one.
    const std::vector<std::vector<std::string>> bad = {
        {"--rate", "0"},
        {"--rate", "abc"},
        {"--rate", "2001"},
        {"--protocol", "2"},
        {"--protocol", "0.5"},
        {"--protocol", "2.256"},
        {"--protocol", "2.x"},
        {"--app", "maya"},
        {"--rotation-sense", "right"},
        {"--rotation-sense"},
        {"--command-port", "65536"},
        {"--data-port", "-1"},
        {"--drop", "1.5"},
        {"--reorder", "-0.1"},
        {"--malformed", "nan"},
        {"--frames", "-1"},
        {"--frames", "1e3"},
        {"--skeletons", "101"},
        {"--rigid-bodies", "1001"},
        {"--seed", "4294967296"},
        {"--duration", "inf"},
        {"--delay", "-1"},
        {"--restart-every", "x"},
        {"--ttl", "256"},
        {"--frames"},
        {"--bogus"},
        {"--unicast=1"},
        {"--speed", "0"},
        {"--speed", "101"},
        {"--replay", ""},
        {"--loop=1"},
    };
    for (const auto& args : bad) {
        // New options and a new message for each row keep one refusal from leaving anything behind
        // that could satisfy the next.
        SimOptions o;
        std::string error;
        EXPECT_EQ(ParseSimOptions(args, o, error), ParseResult::Error) << args[0];
        // The flag name is cut at the equals sign, so --unicast=1 is looked up as --unicast.
        // Without such a sign, find returns npos and substr keeps the whole argument.
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

TEST(SimOptions, CombinationsThatCannotWorkAreRefused) {
    struct Case {
        // The arguments are well formed one by one; says is a piece of the message that identifies
        // the rule expected to refuse them.
        std::vector<std::string> args;
        const char* says;
    };
    // The totals behind the size cases are 60 skeletons of 21 segments, or 1260 labeled markers
    // against the client's limit of 1000, and 30 skeletons with 71 bodies, which need 101 marker
    // sets and 101 definitions of their own, 202 in all.
    const Case cases[] = {
        {{"--toes"}, "--toes"},
        {{"--local", "239.1.1.1"}, "--local"},
        {{"--local", "1.2.3"}, "--local"},
        {{"--local", "0.0.0.0"}, "--local"},
        {{"--multicast-address", "10.0.0.1"}, "--multicast-address"},
        {{"--command-port", "5000", "--data-port", "5000"}, "differ"},
        // 60 Halden skeletons: 1260 labeled markers a frame
        {{"--skeletons", "60", "--rigid-bodies", "0"}, "labeled markers"},
        // below 2.3 no labeled markers, but 50 skeletons of 26 segments outgrow a datagram
        {{"--app", "ostra", "--toes", "--skeletons", "50", "--protocol", "2.1"}, "one datagram"},
        // a marker set each, plus the bodies and skeletons themselves
        {{"--skeletons", "30", "--rigid-bodies", "71", "--protocol", "2.1"}, "model definitions"},
        // the flags of a replay without a take
        {{"--loop"}, "apply to --replay"},
        {{"--speed", "2"}, "apply to --replay"},
        // a take that is not there: its name and the system's reason
        {{"--replay", "/nonexistent/take.plxtake"}, "/nonexistent/take.plxtake: No such file"},
    };
    for (const Case& c : cases) {
        SimOptions o;
        std::string error;
        // Parsing has to succeed first, which proves that the refusal comes from validation. A new
        // check on a single value in the parser would stop the test here.
        ASSERT_EQ(ParseSimOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_FALSE(ValidateSimOptions(o, error)) << c.args[0];
        // Checking the text as well as the result matters because a row with several flags could
        // be refused by some other rule and still return false.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace ostra::sim
