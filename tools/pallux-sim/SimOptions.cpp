/*
 * Turns the words of the command line into a SimOptions, then checks the result as a whole.
 * Parsing runs off a table: a flag's name finds the function that checks its text and writes its
 * part of the options, and the first bad word ends the parse with an error line. Validation comes
 * second, because it compares fields that flags may set in any order. It ends either by having the
 * replay file checked, or by building the scene and encoding one frame and the model definition to
 * see whether they fit a datagram.
 */
#include "tools/pallux-sim/SimOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "tools/pallux-sim/SimAddress.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/TakeReplay.h"

namespace ostra::sim {
namespace {

// Reads the whole text as a base-10 number from low to high, both included. out is written only on
// success, so a refused text leaves the caller's value alone. strtoll itself skips leading white
// space and takes a sign, so "+7" passes, while "7x" fails because end stops at the x.
bool ParseInteger(const std::string& text, long long low, long long high, long long& out) {
    // Without the empty check, strtoll would give 0 with end at the terminator and "" would pass
    // as 0; ParseProtocol counts on this to refuse "2.". Twenty characters are enough for the
    // longest long long, -9223372036854775808.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // On overflow strtoll returns the nearest limit, and the range check alone would let that
    // through where high is INT64_MAX, as for --frames. For "99999999999999999999" only errno
    // tells.
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

// The counterpart of ParseInteger for doubles, with the same promise that out changes only on
// success. strtod also takes exponents, so "1e3" is 1000.
bool ParseReal(const std::string& text, double low, double high, double& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod accepts "nan" and "inf" as numbers. NaN is neither below low nor above high, so
    // without isfinite it would pass the range check.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

// Splits at the first dot and reads the two sides as separate integers, not as a decimal: "2.10"
// is minor 10, not 1. "2.3.1" leaves "3.1" for the minor, which ParseInteger refuses. Both parts
// are read before either output is written, so a failure changes neither.
bool ParseProtocol(const std::string& text, int& major, int& minor) {
    size_t dot = text.find('.');
    long long a = 0, b = 0;
    if (dot == std::string::npos || !ParseInteger(text.substr(0, dot), 1, 255, a) ||
        !ParseInteger(text.substr(dot + 1), 0, 255, b)) {
        return false;
    }
    major = static_cast<int>(a);
    minor = static_cast<int>(b);
    return true;
}

// One entry of the flag table. An entry with takesValue false has an empty expects, which is never
// printed: ParseSimOptions refuses a value for it beforehand, and its apply accepts whatever it is
// handed.
struct Flag {
    bool takesValue;
    const char* expects;  // what a good value is, for the error line
    std::function<bool(const std::string&, SimOptions&)> apply;
};

// Makes the apply function for an integer field. The lambda captures the member pointer and the
// bounds by value, because it lives on in the table after this call returns. The cast to T is
// lossless only while the bounds fit T, so a new entry must pass limits its field can hold, as
// --seed does with UINT32_MAX for a uint32_t.
template <typename T>
std::function<bool(const std::string&, SimOptions&)> Integer(T SimOptions::*field, long long low,
                                                             long long high) {
    return [=](const std::string& v, SimOptions& o) {
        long long n = 0;
        if (!ParseInteger(v, low, high, n)) {
            return false;
        }
        o.*field = static_cast<T>(n);
        return true;
    };
}

// ParseReal writes straight into the field, which works because it leaves its output alone when it
// refuses the text.
std::function<bool(const std::string&, SimOptions&)> Real(double SimOptions::*field, double low,
                                                          double high) {
    return [=](const std::string& v, SimOptions& o) { return ParseReal(v, low, high, o.*field); };
}

// A switch can only turn its field on: repeating the flag changes nothing, and no flag turns it
// off again.
std::function<bool(const std::string&, SimOptions&)> Switch(bool SimOptions::*field) {
    return [=](const std::string&, SimOptions& o) {
        o.*field = true;
        return true;
    };
}

// The table is built on the first call and shared by later ones. Keys include the dashes, since
// ParseSimOptions looks names up as typed, less any "=value". --help has no entry because it is
// caught before the lookup.
const std::map<std::string, Flag>& Flags() {
    static const std::map<std::string, Flag> flags = {
        {"--local",
         {true, "an IPv4 address such as 127.0.0.1",
          [](const std::string& v, SimOptions& o) {
              // Any text is taken here, as for --multicast-address below. Whether it is a usable
              // address is decided in ValidateSimOptions.
              o.localAddress = v;
              return true;
          }}},
        {"--command-port",
         {true, "a port from 0 to 65535", Integer(&SimOptions::commandPort, 0, 65535)}},
        {"--data-port", {true, "a port from 0 to 65535", Integer(&SimOptions::dataPort, 0, 65535)}},
        {"--multicast-address",
         {true, "a multicast group such as 239.255.42.99",
          [](const std::string& v, SimOptions& o) {
              o.multicastAddress = v;
              return true;
          }}},
        {"--unicast", {false, "", Switch(&SimOptions::unicast)}},
        {"--ttl", {true, "hops from 0 to 255", Integer(&SimOptions::multicastTtl, 0, 255)}},
        {"--app",
         {true, "halden or ostra",
          [](const std::string& v, SimOptions& o) {
              if (v == "halden") {
                  o.app = App::Halden;
              } else if (v == "ostra") {
                  o.app = App::Ostra;
              } else {
                  return false;
              }
              return true;
          }}},
        {"--toes", {false, "", Switch(&SimOptions::toes)}},
        {"--rotation-sense",
         {true, "right-hand or left-hand",
          [](const std::string& v, SimOptions& o) {
              if (v == "right-hand") {
                  o.rotationSense = RotationSense::RightHand;
              } else if (v == "left-hand") {
                  o.rotationSense = RotationSense::LeftHand;
              } else {
                  return false;
              }
              return true;
          }}},
        {"--protocol",
         {true, "a version M.m such as 2.3 (major 1 to 255, minor 0 to 255)",
          [](const std::string& v, SimOptions& o) {
              return ParseProtocol(v, o.protocolMajor, o.protocolMinor);
          }}},
        {"--rate",
         {true, "frames per second above 0, at most 2000", Real(&SimOptions::rate, 1e-3, 2000)}},
        {"--skeletons",
         {true, "a count from 0 to 100", Integer(&SimOptions::skeletons, 0, kMaxSkeletons)}},
        {"--rigid-bodies",
         {true, "a count from 0 to 1000", Integer(&SimOptions::rigidBodies, 0, kMaxRigidBodies)}},
        {"--frames",
         {true, "a count of 0 (no limit) or more", Integer(&SimOptions::frames, 0, INT64_MAX)}},
        {"--duration",
         {true, "seconds, 0 (no limit) or more", Real(&SimOptions::duration, 0, 1e9)}},
        {"--client-timeout",
         {true, "seconds, 0 or more", Real(&SimOptions::clientTimeout, 0, 1e6)}},
        {"--delay", {true, "seconds, 0 or more", Real(&SimOptions::delay, 0, 1e6)}},
        {"--drop", {true, "a share from 0 to 1", Real(&SimOptions::drop, 0, 1)}},
        {"--duplicate", {true, "a share from 0 to 1", Real(&SimOptions::duplicate, 0, 1)}},
        {"--reorder", {true, "a share from 0 to 1", Real(&SimOptions::reorder, 0, 1)}},
        {"--malformed", {true, "a share from 0 to 1", Real(&SimOptions::malformed, 0, 1)}},
        {"--restart-every",
         {true, "a count of 0 (never) or more", Integer(&SimOptions::restartEvery, 0, INT32_MAX)}},
        {"--seed",
         {true, "a number from 0 to 4294967295", Integer(&SimOptions::seed, 0, UINT32_MAX)}},
        {"--quiet", {false, "", Switch(&SimOptions::quiet)}},
        {"--replay",
         {true, "a take file (.plxtake)",
          [](const std::string& v, SimOptions& o) {
              // "--replay=" arrives here with an empty value. It has to be refused, because an
              // empty replay field is how ValidateSimOptions tells that no take is played, and the
              // flag would otherwise be ignored silently.
              o.replay = v;
              return !v.empty();
          }}},
        {"--speed", {true, "a factor from 0.01 to 100", Real(&SimOptions::speed, 0.01, 100)}},
        {"--loop", {false, "", Switch(&SimOptions::loop)}},
        {"--salvage", {false, "", Switch(&SimOptions::salvage)}},
        {"--account",
         {true, "a file name",
          [](const std::string& v, SimOptions& o) {
              o.account = v;
              return !v.empty();
          }}},
    };
    return flags;
}

}  // namespace

// Goes through the words from left to right and writes into options as it goes, so after Help or
// Error some fields may already have changed. When a flag is repeated, the last value wins.
ParseResult ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                            std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        // Only the first '=' splits the word, so a value may contain more of them:
        // "--replay=a=b.plxtake" gives the name --replay and the value a=b.plxtake.
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Help counts only when its turn comes: an earlier bad flag is reported instead, and a
        // --help that follows a flag needing a value is taken as that value.
        if (name == "--help" || name == "-h") {
            return ParseResult::Help;
        }
        auto flag = Flags().find(name);
        if (flag == Flags().end()) {
            error = "unknown option " + name + " (see --help)";
            return ParseResult::Error;
        }
        // The test is inlineValue rather than an empty value, so "--rate=" counts as a value given
        // and is refused by the flag's own check instead of swallowing the next word.
        if (flag->second.takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value: " + flag->second.expects;
                return ParseResult::Error;
            }
            // The next word is taken whatever it looks like, and the increment keeps the loop from
            // reading it again as a flag. "--rate --quiet" therefore fails as a bad value for
            // --rate.
            value = args[++i];
        } else if (!flag->second.takesValue && inlineValue) {
            error = name + " takes no value";
            return ParseResult::Error;
        }
        if (!flag->second.apply(value, options)) {
            error =
                "bad value \"" + value + "\" for " + name + ": expected " + flag->second.expects;
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

// Reports the first problem found. Some ranges repeat those of the flag table, which also holds
// options filled in by other code to them; a limit changed in one place must be changed in the
// other. The plain comparisons come first, so the scene is built only from counts and a version
// already known to be in range.
bool ValidateSimOptions(const SimOptions& o, std::string& error) {
    uint32_t address = 0;
    if (!ParseDottedQuad(o.localAddress, address) || IsMulticast(address) || address == 0 ||
        address == 0xFFFFFFFFu) {
        error = "bad value \"" + o.localAddress +
                "\" for --local: expected the IPv4 address of one of this computer's interfaces";
        return false;
    }
    if (!ParseDottedQuad(o.multicastAddress, address) || !IsMulticast(address)) {
        error = "bad value \"" + o.multicastAddress +
                "\" for --multicast-address: expected a group from 224.0.0.0 to 239.255.255.255";
        return false;
    }
    if (o.commandPort < 0 || o.commandPort > 65535 || o.dataPort < 0 || o.dataPort > 65535) {
        error = "ports must lie from 0 to 65535";
        return false;
    }
    // Two zeros are equal but allowed, since each port then takes a free one of its own.
    if (o.commandPort != 0 && o.commandPort == o.dataPort) {
        error = "--command-port and --data-port must differ";
        return false;
    }
    // This depends on two flags, so it cannot be decided while parsing: "--toes --app ostra" must
    // work as well as the reverse order.
    if (o.toes && o.app != App::Ostra) {
        error = "--toes applies to --app ostra (Halden skeletons always have toes)";
        return false;
    }
    if (o.protocolMajor < 1 || o.protocolMajor > 255 || o.protocolMinor < 0 ||
        o.protocolMinor > 255) {
        error = "--protocol: major 1 to 255, minor 0 to 255";
        return false;
    }
    // The checks on doubles state what is good and negate it, so that NaN fails: every comparison
    // with NaN is false, and a test such as rate <= 0 would let it pass.
    if (!(o.rate > 0 && o.rate <= 2000) || o.skeletons < 0 || o.skeletons > kMaxSkeletons ||
        o.rigidBodies < 0 || o.rigidBodies > kMaxRigidBodies || o.frames < 0 ||
        !(o.duration >= 0) || !(o.delay >= 0) || o.restartEvery < 0) {
        error = "rate, counts or limits out of range (see --help)";
        return false;
    }
    for (double share : {o.drop, o.duplicate, o.reorder, o.malformed}) {
        if (!(share >= 0 && share <= 1)) {
            error = "fault shares lie from 0 to 1";
            return false;
        }
    }
    // Speed is compared with its default, so "--speed 1" without --replay goes unnoticed.
    if (o.replay.empty() && (o.loop || o.salvage || o.speed != 1.0)) {
        error = "--speed, --loop and --salvage apply to --replay";
        return false;
    }
    if (!o.replay.empty()) {
        // The take brings its own model and frames: the file is what there is to check.
        if (!(o.speed >= 0.01 && o.speed <= 100)) {
            error = "--speed lies from 0.01 to 100";
            return false;
        }
        // For a replay this is the final word: CheckTake supplies both the result and the error
        // text, and the scene checks below are not reached.
        return CheckTake(o.replay, o.salvage, error);
    }

    // What one frame and the model definition need against what a client holds and what one
    // datagram carries.
    SimScene scene(o);
    const ModelDef& model = scene.Model();
    // Marker sets count as definitions too. With one for each body and skeleton, as the message
    // below puts it, 3 skeletons and 2 rigid bodies make 5 + 2 + 3 = 10 definitions.
    size_t descriptions =
        model.markerSets.size() + model.rigidBodies.size() + model.skeletons.size();
    std::string what = std::to_string(scene.SkeletonCount()) + " skeletons and " +
                       std::to_string(o.rigidBodies) + " rigid bodies";
    if (model.markerSets.size() > static_cast<size_t>(kMaxMarkerSets) ||
        descriptions > static_cast<size_t>(kMaxDescriptions)) {
        error = what + " make " + std::to_string(descriptions) +
                " model definitions (a marker set for each, plus the bodies and skeletons); a "
                "client holds at most " +
                std::to_string(kMaxDescriptions);
        return false;
    }
    // Labeled markers matter only from protocol 2.3 on, so a count too large for 2.3 can still
    // pass with --protocol 2.2.
    if (scene.Version().HasLabeledMarkers() && scene.LabeledMarkerCount() > kMaxLabeledMarkers) {
        error = what + " carry " + std::to_string(scene.LabeledMarkerCount()) +
                " labeled markers a frame; a client holds at most " +
                std::to_string(kMaxLabeledMarkers);
        return false;
    }
    // Sizes are measured by encoding for real, so they follow the encoder and the protocol version
    // without a second formula to keep in step. This one sample stands for all the frames of the
    // stream.
    FrameSample frame;
    scene.Capture(0, 0, frame);
    size_t frameBytes = EncodeFrame(frame, scene.Version()).size();
    size_t modelBytes = EncodeModelDefinition(model, scene.Version()).size();
    // kMaxPayload already leaves out the datagram header, so what is compared here must be bare
    // payloads.
    if (frameBytes > static_cast<size_t>(kMaxPayload) ||
        modelBytes > static_cast<size_t>(kMaxPayload)) {
        error = what + " need " + std::to_string(frameBytes) + " bytes a frame and " +
                std::to_string(modelBytes) +
                " for the model definition; one datagram carries at most " +
                std::to_string(kMaxPayload) + " (use fewer skeletons or rigid bodies)";
        return false;
    }
    return true;
}

// The text is typed by hand and returned as it stands. Defaults repeat those of SimOptions.h and
// ranges those of the flag table, so a new or changed flag has to be brought up to date here as
// well.
std::string SimUsage() {
    return R"(usage: pallux-sim [options]

A capture server speaking the Pallux protocol. It answers pings, model-definition, text and
frame requests on its command port and streams frames of walking skeletons and circling
rigid bodies, to a multicast group or to every client that pinged it.

Where it listens and sends:
  --local ADDR              own address; bound, and the multicast outgoing interface
                            (default 127.0.0.1)
  --command-port N          command port (default 1510; 0 takes a free one)
  --data-port N             data port (default 1511; 0 takes a free one). Multicast: the
                            group's port; unicast: the port frames are sent from
  --multicast-address G     group the frames go to (default 239.255.42.99)
  --unicast                 send frames to each client that pinged, not to the group
  --client-timeout S        unicast: stop streaming to a client not heard from for S seconds
                            (default 10; its keep-alive pings every 2 s; 0 never stops)
  --ttl N                   multicast time-to-live (default 1)

What it plays:
  --app halden|ostra        application name and skeleton layout (default halden): Halden
                            21 segments numbered 1-21, Ostra 24 segments
  --toes                    Ostra skeletons with toes, 26 segments
  --rotation-sense right-hand|left-hand
                            how the streamed rotations turn (default right-hand): by the
                            right-hand rule, segment to world, or the other way, world to
                            segment, as a server of the other convention sends them
  --protocol M.m            protocol version spoken (default 2.3); below 2.1 frames carry
                            no skeletons, below 2.3 no labeled markers, below 2.0 no
                            rigid-body extras and no rigid-body definition names
  --skeletons N             walking skeletons (default 1)
  --rigid-bodies N          rigid bodies (default 1)

How long and how fast:
  --rate HZ                 frames per second (default 100)
  --frames N                stop after N frames (default 0: no limit)
  --duration S              stop after S seconds (default 0: no limit)
  --delay S                 send the first frame S seconds after starting (default 0), so
                            that clients can connect and get ready for the whole stream

Faults, for reliability tests (shares of the stream's frames, 0 to 1):
  --drop P                  frames not sent
  --duplicate P             frames sent twice
  --reorder P               frames sent after the next frame
  --malformed P             malformed datagrams in place of frames: truncated, lying
                            counts, lying nDataBytes
  --restart-every N         frame numbering starts again at 0 every N frames
  --seed N                  seed of the fault generator (default 1)
  --account FILE            write what the stream put on the wire to FILE: one JSON line per
                            datagram in the order sent (frame index, number, counts, first
                            rigid body), then the totals

Replaying a take recorded by pallux-listen --record:
  --replay FILE             serve the take's server identity and model definitions, and
                            stream its datagrams at their recorded times (--app, --toes,
                            --rotation-sense, --protocol, --rate, --skeletons and
                            --rigid-bodies do not apply: the take keeps what was recorded;
                            the fault flags, --frames and --duration do)
  --speed X                 play X times as fast (default 1; 0.01 to 100)
  --loop                    start the take again at its end (frame numbers restart)
  --salvage                 play a take that was cut short (a crash while recording) up
                            to its last whole record

  --quiet                   print only the first line
  --help                    this text

Exit codes: 0 done, 1 could not start, 2 bad options or a take that cannot be played.
)";
}

}  // namespace ostra::sim
