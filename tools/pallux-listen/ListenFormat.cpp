/*
 * Turns the listener's records, counters and reports into finished lines, as text or as JSON, and
 * leaves the printing to the caller. The public methods branch on json_, which is fixed at
 * construction, and build their results from their arguments alone, so they can be called in any
 * order. Format does the printf work, while JsonString and JsonNumber keep texts and
 * floating-point values legal JSON. Summary and Stats write their own leading figures and then
 * share JsonHealth or TextDrops for the rest, so a counter added to one of those tails appears in
 * both lines.
 */
#include "tools/pallux-listen/ListenFormat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ostra::listen {

namespace {

#if defined(__GNUC__)
// GCC refuses the attribute on a definition, hence the separate declaration. It makes the compiler
// check the arguments against the format string; a mismatched variadic argument is undefined
// behaviour.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// The result is cut to 1023 characters, the last byte being kept for the terminating zero. Callers
// join file names, endpoints and interface addresses with + instead, so their length does not
// count against this.
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A fixed name field of a record, never read past its end.
std::string Name(const char* field, size_t size) {
    // A name that fills its whole field has no terminating zero; strnlen then stops at size and
    // the name comes out complete.
    return std::string(field, strnlen(field, size));
}

std::string Version(const unsigned char v[4]) {
    return Format("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

std::string Address(const unsigned char a[4]) {
    return Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

// Each component goes through JsonNumber by itself, so a NaN coordinate leaves null in its place
// and the array keeps three elements.
std::string Triple(double a, double b, double c) {
    return "[" + JsonNumber(a) + "," + JsonNumber(b) + "," + JsonNumber(c) + "]";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // With a signed char, bytes from 0x80 up would be negative: they would pass the < 0x20 test
    // and print as eight hex digits instead of four.
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x7F) {
            out += Format("\\u%04x", ch);
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// JSON has no spelling for NaN or infinity, so a reader must accept null wherever a number is
// written through here.
std::string JsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    // Six significant digits, not six decimals: 119.880119 gives 119.88, and 1234567 gives
    // 1.23457e+06, which is still a valid JSON number.
    return Format("%.6g", value);
}

std::string ListenFormat::Server(const sServerDescription& s) const {
    const std::string app = Name(s.hostApp, sizeof s.hostApp);
    const std::string host = Name(s.hostName, sizeof s.hostName);
    const std::string protocol = Format("%d.%d", s.protocolVer[0], s.protocolVer[1]);
    if (json_) {
        return "{\"server\":{\"app\":" + JsonString(app) +
               ",\"version\":" + JsonString(Version(s.hostVer)) +
               ",\"address\":" + JsonString(Address(s.hostIP)) +
               ",\"hostName\":" + JsonString(host) + ",\"protocol\":" + JsonString(protocol) +
               ",\"connected\":" + (s.connected ? "true" : "false") + "}}";
    }
    // Only the text form replaces an empty application name and drops the brackets of an empty
    // host name; JSON keeps both as empty strings.
    return "server: " + (app.empty() ? std::string("(unnamed)") : app) + " " + Version(s.hostVer) +
           " at " + Address(s.hostIP) + (host.empty() ? "" : " (" + host + ")") + ", protocol " +
           protocol;
}

// A null pointer means no answer, which is kept apart from an answer without definitions: that one
// gives an empty array, or a header line with the count 0.
std::vector<std::string> ListenFormat::Models(const sDataDescriptions* models) const {
    std::vector<std::string> lines;
    if (models == nullptr) {
        lines.push_back(json_ ? "{\"models\":null}" : "model definitions: none (no answer)");
        return lines;
    }
    // The count is clamped before it bounds the loop: -1 becomes 0, and anything above
    // kMaxDescriptions becomes kMaxDescriptions, so entries is not indexed outside that range.
    const int count = models->descriptionCount < 0                  ? 0
                      : models->descriptionCount > kMaxDescriptions ? kMaxDescriptions
                                                                    : models->descriptionCount;
    std::string json = "{\"models\":[";
    if (!json_)
        lines.push_back(Format("model definitions: %d", count));
    for (int i = 0; i < count; ++i) {
        const sDescriptionEntry& e = models->entries[i];
        std::string text, object;
        // The type decides what def is cast to, so the two must agree. An entry with a null def or
        // another type ends in the last branch, which reads nothing but the type number.
        if (e.type == DESC_MARKER_SET && e.def) {
            const auto* d = static_cast<const sMarkerSetDef*>(e.def);
            const std::string name = Name(d->name, sizeof d->name);
            text = Format("  marker set \"%s\", %d markers", name.c_str(), d->markerCount);
            object = "{\"type\":\"markerSet\",\"name\":" + JsonString(name) +
                     Format(",\"markers\":%d}", d->markerCount);
        } else if (e.type == DESC_RIGID_BODY && e.def) {
            const auto* d = static_cast<const sRigidBodyDef*>(e.def);
            const std::string name = Name(d->name, sizeof d->name);
            text = Format("  rigid body \"%s\", id %d", name.c_str(), d->id);
            object = "{\"type\":\"rigidBody\",\"name\":" + JsonString(name) +
                     Format(",\"id\":%d}", d->id);
        } else if (e.type == DESC_SKELETON && e.def) {
            const auto* d = static_cast<const sSkeletonDef*>(e.def);
            const std::string name = Name(d->name, sizeof d->name);
            text = Format("  skeleton \"%s\", id %d, %d segments", name.c_str(), d->id,
                          d->rigidBodyCount);
            object = "{\"type\":\"skeleton\",\"name\":" + JsonString(name) +
                     Format(",\"id\":%d,\"segments\":%d}", d->id, d->rigidBodyCount);
        } else {
            text = Format("  entry of type %d", e.type);
            object = Format("{\"type\":%d}", e.type);
        }
        // Both forms are built for each entry whatever the mode; in JSON mode the text lines
        // gathered here are cleared after the loop.
        lines.push_back(text);
        json += (i ? "," : "") + object;
    }
    if (json_) {
        lines.clear();
        lines.push_back(json + "]}");
    }
    return lines;
}

// Only the first rigid body is written out; the rest of the frame is given as counts. These are
// printed as the record holds them, since nothing here uses them as an index.
std::string ListenFormat::Frame(const sFrameOfMocapData& f, const std::string& timecode) const {
    const bool hasBody = f.rigidBodyCount > 0;
    // Bound before the count is checked, but its fields are read only under hasBody: with
    // rigidBodyCount 0 the slot belongs to no body of this frame.
    const sRigidBodySample& b = f.rigidBodies[0];
    if (json_) {
        std::string body = "null";
        if (hasBody) {
            body = Format("{\"id\":%d,\"position\":", b.id) + Triple(b.x, b.y, b.z) +
                   ",\"orientation\":[" + JsonNumber(b.qx) + "," + JsonNumber(b.qy) + "," +
                   JsonNumber(b.qz) + "," + JsonNumber(b.qw) + "]}";
        }
        return Format("{\"frame\":%d,\"timecode\":", f.frameNumber) + JsonString(timecode) +
               Format(
                   ",\"markerSets\":%d,\"looseMarkers\":%d,\"rigidBodies\":%d,\"skeletons\":%d,"
                   "\"labeledMarkers\":%d,\"firstRigidBody\":",
                   f.markerSetCount, f.looseMarkerCount, f.rigidBodyCount, f.skeletonCount,
                   f.labeledMarkerCount) +
               body + "}";
    }
    std::string line = Format(
        "frame %d  %s  marker sets %d  loose markers %d  rigid bodies %d  skeletons %d  "
        "labeled markers %d",
        f.frameNumber, timecode.c_str(), f.markerSetCount, f.looseMarkerCount, f.rigidBodyCount,
        f.skeletonCount, f.labeledMarkerCount);
    if (hasBody) {
        // Three decimals, so 0.70710678 prints as 0.707, where the JSON form keeps six significant
        // digits.
        line += Format("  body %d at (%.3f, %.3f, %.3f) rotation (%.3f, %.3f, %.3f, %.3f)", b.id,
                       b.x, b.y, b.z, b.qx, b.qy, b.qz, b.qw);
    }
    return line;
}

// Whether the file was removed is worked out from the datagram count alone. Nothing here looks at
// the disk, so the wording holds only as long as the recorder deletes a take that has no
// datagrams.
std::string ListenFormat::Take(const std::string& file,
                               const ostra::take::RecorderCounts& c) const {
    // uint64_t is unsigned long on some platforms and unsigned long long on others; the cast gives
    // %llu the type it expects on both.
    const auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    if (json_) {
        return "{\"take\":{\"file\":" + JsonString(file) +
               Format(
                   ",\"datagrams\":%llu,\"modelDefinitions\":%llu,\"identities\":%llu,"
                   "\"lost\":%llu,\"removed\":%s}}",
                   n(c.datagrams), n(c.models), n(c.identities), n(c.lost),
                   c.datagrams == 0 ? "true" : "false");
    }
    if (c.datagrams == 0)
        return "take: no stream datagram arrived, so " + file + " was removed";
    std::string line = Format("take: %llu datagrams, %llu model definitions, %llu identities",
                              n(c.datagrams), n(c.models), n(c.identities));
    if (c.lost > 0)
        line += Format(", %llu datagrams lost (the disk fell behind)", n(c.lost));
    return line + " in " + file;
}

namespace {

// null says that the count could not be had, which is not the same as 0, counted and none found.
std::string JsonCount(bool known, int64_t value) {
    return known ? std::to_string(value) : std::string("null");
}

// The fields the summary and the stats lines share, after the first ones of each.
std::string JsonHealth(const FrameStats& s, const SocketHealth& h) {
    const std::string advice = ReceiveBufferAdvice(h);
    // Starts with a comma and closes no brace, so the caller writes a field before it and the
    // closing braces after. Where no flag says whether a count is known, its sign does: a
    // bufferDrops of -1 becomes null, and 0 stays 0.
    return ",\"duplicates\":" + std::to_string(s.Duplicates()) +
           ",\"restarts\":" + std::to_string(s.Restarts()) +
           ",\"framesHeld\":" + std::to_string(s.Held()) +
           ",\"secondStreams\":" + std::to_string(s.SecondStreams()) +
           ",\"framesStray\":" + std::to_string(s.ClientDropped().stray) +
           ",\"framesOtherStream\":" + std::to_string(s.ClientDropped().otherStream) +
           ",\"framesUnreadable\":" + std::to_string(s.ClientDropped().unreadable) +
           ",\"systemDrops\":" + JsonCount(h.known, h.drops) +
           ",\"receiveBuffer\":" + JsonCount(h.smallestBuffer >= 0, h.smallestBuffer) +
           ",\"receiveBufferAdvice\":" + (advice.empty() ? "null" : JsonString(advice)) +
           ",\"bufferDrops\":" + JsonCount(h.bufferDrops >= 0, h.bufferDrops) +
           ",\"checksumDrops\":" + JsonCount(h.checksumDrops >= 0, h.checksumDrops) +
           ",\"systemBufferErrors\":" + JsonCount(h.systemCounts, h.systemBufferErrors) +
           ",\"systemChecksumErrors\":" + JsonCount(h.systemCounts, h.systemChecksumErrors);
}

// Continues a line already begun. The held-back count is written even when 0, the client's other
// drops only above 0. The system's drops are told as closely as the health record allows: split by
// cause, as a total beside the system-wide counts, or as a bare total.
std::string TextDrops(const FrameStats& s, const SocketHealth& h) {
    std::string line =
        Format(", %lld held back for a ping reply", static_cast<long long>(s.Held()));
    const FrameStats::Dropped& dropped = s.ClientDropped();
    if (dropped.stray > 0)
        line += Format(", %lld dropped as duplicates or a new numbering's first frame",
                       static_cast<long long>(dropped.stray));
    if (dropped.unreadable > 0)
        line += Format(", %lld unreadable", static_cast<long long>(dropped.unreadable));
    if (s.SecondStreams() > 0)
        line += Format(", %lld second streams from the server's address",
                       static_cast<long long>(s.SecondStreams()));
    if (dropped.otherStream > 0)
        line += Format(", %lld frames of a second stream dropped",
                       static_cast<long long>(dropped.otherStream));
    // With no reading of the system's drops the line ends here, so their absence means unknown,
    // not none.
    if (!h.known)
        return line;
    const auto n = [](int64_t v) { return static_cast<long long>(v); };
    if (h.bufferDrops >= 0 && h.checksumDrops >= 0) {
        line += Format(
            ", %lld dropped by the system for a full receive buffer, %lld for a bad "
            "checksum",
            n(h.bufferDrops), n(h.checksumDrops));
        // Some kernels discard a datagram with a bad checksum before it reaches a socket's
        // count: the system's own count is all there is of those.
        if (h.systemCounts && h.systemChecksumErrors > h.checksumDrops)
            line += Format(
                " (the system discarded %lld with a bad checksum meanwhile, on any of "
                "its sockets)",
                n(h.systemChecksumErrors));
        return line;
    }
    // The total and the system's two counts need not add up, as those cover other sockets too: 3
    // dropped beside 10 and 1 is possible.
    if (h.systemCounts)
        return line + Format(
                          ", %lld dropped by the system for a full receive buffer or a bad "
                          "checksum (the system cannot tell which: it counted %lld and %lld "
                          "on all its sockets meanwhile)",
                          n(h.drops), n(h.systemBufferErrors), n(h.systemChecksumErrors));
    return line + Format(
                      ", %lld dropped by the system for a full receive buffer or a bad "
                      "checksum",
                      n(h.drops));
}

}  // namespace

namespace {

// Begins with a comma, like JsonHealth, ready to follow other fields. SenseName can give a null
// pointer, which must not reach JsonString: building a std::string from it is undefined.
std::string JsonSense(const sRotationSenseReport& r) {
    const char* name = ostra::client::RotationSenseMeter::SenseName(r.sense);
    return ",\"rotationSense\":" + (name ? JsonString(name) : std::string("null")) +
           Format(",\"rotationFramesUsed\":%d", r.framesUsed) +
           ",\"residualRightMm\":" + JsonNumber(r.residualRightMm) +
           ",\"residualLeftMm\":" + JsonNumber(r.residualLeftMm);
}

}  // namespace

std::string ListenFormat::RotationSense(const sRotationSenseReport& r) const {
    if (json_) {
        // substr(1) takes off the comma that JsonSense begins with, as its fields open the object
        // here. Without that comma it would cut the first key's opening quote.
        return "{" + JsonSense(r).substr(1) + "}";
    }
    char text[200];
    ostra::client::RotationSenseMeter::Describe(r, text, sizeof text);
    return text;
}

// A null sense leaves its keys out of the JSON altogether instead of writing them as null. The
// text form does not use it; RotationSense gives that sentence.
std::string ListenFormat::Summary(const FrameStats& s, const SocketHealth& h,
                                  const sRotationSenseReport* sense) const {
    // Guards against dividing by zero when no time has been measured. Otherwise 1000000 bytes over
    // 4 s give 250000.
    const double bytesPerSecond =
        s.Seconds() > 0.0 ? static_cast<double>(s.Bytes()) / s.Seconds() : 0.0;
    if (json_) {
        return Format(
                   "{\"summary\":{\"framesReceived\":%lld,\"framesMissing\":%lld,"
                   "\"outOfOrder\":%lld,\"seconds\":",
                   static_cast<long long>(s.Received()), static_cast<long long>(s.Missing()),
                   static_cast<long long>(s.OutOfOrder())) +
               JsonNumber(s.Seconds()) + ",\"rate\":" + JsonNumber(s.Rate()) +
               ",\"largestGap\":" + JsonNumber(s.LargestGap()) +
               ",\"bytesPerSecond\":" + JsonNumber(bytesPerSecond) + JsonHealth(s, h) +
               (sense ? JsonSense(*sense) : std::string()) + "}}";
    }
    // Duplicates and restarts are written here because TextDrops leaves them out. In the JSON form
    // JsonHealth brings them, and naming them before it would repeat the keys.
    return Format(
               "summary: %lld frames received, %lld missing by frame number, %lld out of "
               "order, %.1f frames a second over %.2f s; %lld duplicates, %lld restarts, "
               "largest gap %.3f s, %.0f bytes a second",
               static_cast<long long>(s.Received()), static_cast<long long>(s.Missing()),
               static_cast<long long>(s.OutOfOrder()), s.Rate(), s.Seconds(),
               static_cast<long long>(s.Duplicates()), static_cast<long long>(s.Restarts()),
               s.LargestGap(), bytesPerSecond) +
           TextDrops(s, h);
}

// Two spans meet in this line: rate, bytes and largest gap cover the last interval, the counts
// everything so far. Frames lost earlier therefore still show as missing beside a full rate.
std::string ListenFormat::Stats(const StatsReport& r) const {
    // Followed without a check, so the caller must set totals and keep that FrameStats alive
    // during the call.
    const FrameStats& s = *r.totals;
    if (json_) {
        return "{\"stats\":{\"rate\":" + JsonNumber(r.rate) +
               Format(",\"framesReceived\":%lld,\"missing\":%lld,\"outOfOrder\":%lld",
                      static_cast<long long>(s.Received()), static_cast<long long>(s.Missing()),
                      static_cast<long long>(s.OutOfOrder())) +
               ",\"bytesPerSecond\":" + JsonNumber(r.bytesPerSecond) +
               ",\"largestGap\":" + JsonNumber(r.largestGap) + JsonHealth(s, r.health) + "}}";
    }
    return Format(
               "stats: %.1f frames a second, %lld missing, %lld duplicates, %lld out of order, "
               "%lld restarts, %.0f bytes a second, largest gap %.3f s",
               r.rate, static_cast<long long>(s.Missing()), static_cast<long long>(s.Duplicates()),
               static_cast<long long>(s.OutOfOrder()), static_cast<long long>(s.Restarts()),
               r.bytesPerSecond, r.largestGap) +
           TextDrops(s, r.health);
}

std::vector<std::string> ListenFormat::Interfaces(const std::vector<std::string>& a) const {
    std::vector<std::string> lines;
    if (json_) {
        std::string list;
        for (size_t i = 0; i < a.size(); ++i)
            list += (i ? "," : "") + JsonString(a[i]);
        lines.push_back("{\"interfaces\":[" + list + "]}");
        return lines;
    }
    if (a.empty())
        lines.push_back("no local IPv4 address found");
    // The remark goes on the first entry alone, so the addresses must be passed in the client's
    // own order.
    for (size_t i = 0; i < a.size(); ++i)
        lines.push_back(a[i] +
                        (i == 0 ? "  (the client takes this one when --local is \"\")" : ""));
    return lines;
}

// An empty result means there is nothing to print. || binds tighter than ?:, so either condition
// alone gives it.
std::string ListenFormat::BufferAdvice(const SocketHealth& health) const {
    const std::string advice = ReceiveBufferAdvice(health);
    return json_ || advice.empty() ? std::string() : "pallux-listen: " + advice;
}

std::vector<std::string> ListenFormat::Timeout(const TimeoutReport& r) const {
    // The server record is read only when pingReply is set; otherwise the text names the endpoint
    // that stayed silent.
    const std::string ping =
        r.pingReply
            ? "from " + Name(r.server.hostApp, sizeof r.server.hostApp) + " " +
                  Version(r.server.hostVer) + " at " + Address(r.server.hostIP) +
                  Format(", protocol %d.%d", r.server.protocolVer[0], r.server.protocolVer[1])
            : "none (nothing answered at " + r.serverEndpoint + ")";
    // A negative count means no answer, while 0 is an answer without definitions and prints as
    // "0".
    const std::string models = r.modelDefinitions < 0 ? "none" : Format("%d", r.modelDefinitions);
    const std::string stream =
        r.group.empty() ? "unicast to the command socket on " + r.interfaceUsed
                        : "multicast group " + r.group + " joined on interface " + r.interfaceUsed;
    if (json_) {
        return {
            Format("{\"timeout\":{\"seconds\":%s,\"pingReply\":", JsonNumber(r.seconds).c_str()) +
            (r.pingReply ? "true" : "false") + ",\"server\":" + JsonString(r.serverEndpoint) +
            ",\"modelDefinitions\":" +
            (r.modelDefinitions < 0 ? "null" : Format("%d", r.modelDefinitions)) +
            ",\"interface\":" + JsonString(r.interfaceUsed) +
            ",\"group\":" + (r.group.empty() ? "null" : JsonString(r.group)) +
            Format(",\"framesHeld\":%lld", r.framesHeld) +
            ",\"serverMode\":" + (r.serverMode.empty() ? "null" : JsonString(r.serverMode)) +
            ",\"interrupted\":" + (r.interrupted ? "true" : "false") + "}}"};
    }
    // "no frame arrived within 10 s.", or "interrupted after 1.5 s: no frame arrived."
    const auto first = [&r](const char* what) {
        // An interrupted wait is rounded to three significant digits, so 1.53278 prints as 1.53; a
        // time-out of 10.0 prints as 10.
        return r.interrupted ? Format("pallux-listen: interrupted after %.3g s: no frame %s.",
                                      r.seconds, what)
                             : Format("pallux-listen: no frame %s within %g s.", what, r.seconds);
    };
    // Returns before the hints about --unicast below, which are for a wait in which no frame
    // arrived at all.
    if (r.framesHeld > 0) {
        // Frames came, but the client decodes none until the server has told its version.
        return {first("delivered"),
                Format("  frames: %lld arrived, none delivered: the server has not answered the "
                       "ping, so its protocol version is unknown",
                       r.framesHeld),
                "  ping reply: " + ping, "  model definitions: " + models, "  stream: " + stream};
    }
    std::vector<std::string> lines = {first("arrived"), "  ping reply: " + ping,
                                      "  model definitions: " + models, "  stream: " + stream};
    // Any other value, the empty default included, adds no line, so the caller must store exactly
    // one of these two words to get a hint.
    if (r.serverMode == "unicast")
        lines.push_back(
            "  the server streams by unicast (frames came when asked that way): "
            "add --unicast");
    else if (r.serverMode == "multicast")
        lines.push_back(
            "  the server streams by multicast (frames came when asked that way): "
            "leave out --unicast");
    return lines;
}

}  // namespace ostra::listen
