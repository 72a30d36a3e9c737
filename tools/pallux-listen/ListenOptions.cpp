/*
 * Turns the command line into a ListenOptions, or into a sentence in error at the first argument
 * it cannot accept. Arguments are read from left to right: the name is split from its value, flags
 * are set at once, and other values are checked as they are stored. Rules that involve several
 * options wait until the loop is over, so the order of the arguments does not affect them. Numbers
 * out of range are refused, not clamped. The help text stands at the end and repeats the defaults
 * by hand.
 */
#include "tools/pallux-listen/ListenOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ostra::listen {

namespace {

// Takes a decimal number from low to high, both included, and leaves out untouched on failure.
bool ReadInteger(const std::string& text, long long low, long long high, long long& out) {
    // strtoll turns "" into 0 with end on the terminating zero, which would pass the test below
    // whenever low is 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so a value left from an earlier call
    // would refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ReadSeconds(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // NaN, which strtod reads from "nan", fails every comparison; !(value > 0.0) refuses it where
    // value <= 0.0 would let it through. "inf" is stopped by the upper bound.
    if (*end != '\0' || !(value > 0.0) || value > 86400.0)
        return false;
    out = value;
    return true;
}

}  // namespace

// The options are written while the arguments are read, so after Help or Error they may hold part
// of the command line; only Run means that the checks have passed. A valued option given twice
// keeps its last value.
ParseResult ParseListenOptions(const std::vector<std::string>& args, ListenOptions& o,
                               std::string& error) {
    // Remembers that --verbosity was given, so "--verbosity 2 --quiet" and the reverse order both
    // end with level 2.
    bool verbositySet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        // Splits at the first '=', so "--record=a=b" gives the value "a=b". hasValue is kept apart
        // from value because "--local=" gives an empty value, which is not a missing one.
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h")
            return ParseResult::Help;
        if (name == "--unicast" || name == "--json" || name == "--list-interfaces" ||
            name == "--quiet") {
            if (hasValue) {
                error = name + " takes no value";
                return ParseResult::Error;
            }
            (name == "--unicast"           ? o.unicast
             : name == "--json"            ? o.json
             : name == "--list-interfaces" ? o.listInterfaces
                                           : o.quiet) = true;
            continue;
        }
        // Keep this list in step with the branches below. The last of them handles --stats and
        // --timeout without testing for the latter, so a name added only here would be read as
        // seconds into o.timeout.
        const bool known = name == "--local" || name == "--server" || name == "--command-port" ||
                           name == "--data-port" || name == "--multicast-address" ||
                           name == "--verbosity" || name == "--frames" || name == "--timeout" ||
                           name == "--stats" || name == "--record" || name == "--length-unit";
        if (!known) {
            error = "unknown option " + name + " (see --help)";
            return ParseResult::Error;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::Error;
            }
            // The next argument is taken as it is, even when it begins with dashes: "--record
            // --json" names the file "--json". Advancing i keeps the loop from reading it again as
            // an option.
            value = args[++i];
        }
        long long number = 0;
        bool ok = true;
        if (name == "--local") {
            o.local = value;
        } else if (name == "--server") {
            o.server = value;
        } else if (name == "--record") {
            o.record = value;
            ok = !value.empty();
        } else if (name == "--length-unit") {
            ok = value == "mm" || value == "m";
            o.millimetresPerUnit = value == "m" ? 1000.0 : 1.0;
        } else if (name == "--multicast-address") {
            o.multicastAddress = value;
        } else if (name == "--command-port" || name == "--data-port") {
            // On failure number is still 0 and gets stored, but the test of ok after the branches
            // then returns Error.
            ok = ReadInteger(value, 1, 65535, number);
            (name == "--command-port" ? o.commandPort : o.dataPort) = static_cast<int>(number);
        } else if (name == "--verbosity") {
            ok = ReadInteger(value, 0, 4, number);
            o.verbosity = static_cast<int>(number);
            verbositySet = true;
        } else if (name == "--frames") {
            ok = ReadInteger(value, 0, 1LL << 40, number);
            o.frames = number;
        } else {
            ok = ReadSeconds(value, name == "--stats" ? o.stats : o.timeout);
        }
        if (!ok) {
            error = "bad value \"" + value + "\" for " + name + " (see --help)";
            return ParseResult::Error;
        }
    }
    // Quiet means the client's progress messages too, unless they were asked for.
    if (o.quiet && !verbositySet)
        o.verbosity = 0;
    // The addresses go into the client's 16-character buffers.
    const std::pair<const char*, const std::string*> addresses[] = {
        {"--local", &o.local},
        {"--server", &o.server},
        {"--multicast-address", &o.multicastAddress}};
    for (const auto& [flag, text] : addresses) {
        if (text->size() > 15) {
            error = std::string(flag) + " \"" + *text + "\" is not a dotted IPv4 address";
            return ParseResult::Error;
        }
    }
    // A multicast client reaches no server through a group that is no multicast address, or
    // with one port for commands and data: the client refuses them too, less plainly.
    if (!o.unicast) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        char end = 0;
        const bool dotted =
            std::sscanf(o.multicastAddress.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &end) == 4 &&
            b <= 255 && c <= 255 && d <= 255;
        if (!dotted || a < 224 || a > 239) {
            error = "--multicast-address \"" + o.multicastAddress +
                    "\" is not a multicast address (224.0.0.0 to 239.255.255.255)";
            return ParseResult::Error;
        }
        // Compares the final values, so a default counts too: "--command-port 1511" alone clashes
        // with the default data port.
        if (o.commandPort == o.dataPort) {
            error = "--data-port " + std::to_string(o.dataPort) + " is the same as --command-port";
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

std::string ListenUsage() {
    // A raw string ends at the first closing bracket directly followed by a double quote, so the
    // text must not contain that pair. A default changed in ListenOptions has to be changed here
    // as well.
    return R"(usage: pallux-listen [options]

Connects to a Pallux capture server, prints its description and model definitions, then one
line per frame, and a summary at the end.

Missing frames are frame numbers never seen (a late frame fills its gap); duplicates, frames out
of order and restarts of the server's numbering are counted apart.

The rotation sense of the server's quaternions (right-hand or left-hand), measured from the
stream against the model definitions, is said in a line once it is known, and in the summary.

  --local ADDR              this computer's interface (default 127.0.0.1; "" = the first)
  --server ADDR             the capture server (default 127.0.0.1; "" = this computer)
  --command-port N          the server's command port (default 1510)
  --data-port N             the multicast data port (default 1511)
  --multicast-address G     the multicast group (default 239.255.42.99)
  --unicast                 receive the stream by unicast instead of multicast
  --frames N                stop after N frames (default: until interrupted)
  --timeout S               give up when no frame arrives within S seconds, and end when
                            the stream stops for that long (default 10)
  --stats S                 one line every S seconds: frames a second, missing, duplicates,
                            out of order, restarts, bytes a second, the largest gap between
                            frames and (Linux) datagrams the system dropped
  --list-interfaces         print the local addresses the client chooses from, in its order
                            (the first is taken when --local is ""), and end
  --json                    one JSON object per line instead of text
  --quiet                   print only the summary and the --stats lines (and what --record
                            wrote): no line per frame, and client messages only as
                            --verbosity asks (default 0 then)
  --length-unit mm|m        the unit of the stream's lengths (default mm; m for a server
                            that streams metres), for the residuals of the rotation sense
  --record FILE             also write what the server sends to the take FILE (.plxtake),
                            for pallux-sim --replay; an existing FILE is never replaced
  --verbosity L             client messages on stderr up to level L, 0 to 4 (default 1)
  --help                    this text

Exit status: 0 when frames arrived, 1 when none did, 2 for a bad command line or a take
file that cannot be created, 3 when the take could not be written in full.
)";
}

}  // namespace ostra::listen
