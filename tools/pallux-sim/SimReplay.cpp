// The simulator serving a recorded take: the identity and model definitions it answers with
// change as the take reaches them, and the stream datagrams go out at their recorded times
// (divided by --speed), through the same faults as the simulator's own frames.
#include <chrono>
#include <cstdio>

#include "client/PalluxWire.h"
#include "tools/pallux-sim/FrameCounts.h"
#include "tools/pallux-sim/SimAddress.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimServerImpl.h"

namespace ostra::sim {

using Clock = std::chrono::steady_clock;

namespace {

// Puts the value together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters: 34 12 (hex) reads as 0x1234.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more would not
// fit a signed int once shifted by 24. FF FF FF FF reads as -1.
int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of ReadI32, writing four bytes in place. Negative numbers go through unsigned, so -2
// becomes FE FF FF FF.
void PutI32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(u >> (8 * i));
    }
}

// A recorded identity: 256-byte name, application version, protocol version.
ProtocolVersion VersionOf(const std::vector<unsigned char>& identity) {
    // The offsets are 256 bytes of name plus 4 of application version. Nothing is checked here, so
    // the caller must pass at least 262 bytes.
    return ProtocolVersion{identity[260], identity[261]};
}

std::string VersionText(const unsigned char* v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    return text;
}

// A recorded model-definition payload as the datagram that answers a request. False for a
// payload that one datagram cannot carry.
bool ModelsDatagram(const std::vector<unsigned char>& payload, std::vector<uint8_t>& out) {
    // out is left untouched on failure, so a caller can go on serving what it had.
    if (payload.size() > static_cast<size_t>(kMaxPayload)) {
        return false;
    }
    out = MakeDatagram(PLX_MODEL_DEFINITION, std::vector<uint8_t>(payload.begin(), payload.end()));
    return true;
}

}  // namespace

// The ping reply and the details shown for it change under one lock, so a reader holding
// servedMutex never sees the reply of one identity with the version of another. The lock is taken
// here, so the caller must not hold it already.
void SimServer::Impl::ServeIdentity(const std::vector<unsigned char>& identity) {
    std::lock_guard<std::mutex> lock(servedMutex);
    pingReply =
        MakeDatagram(PLX_PING_REPLY, std::vector<uint8_t>(identity.begin(), identity.end()));
    served.appName = PrintableText(identity.data(), 256);
    served.protocolMajor = identity[260];
    served.protocolMinor = identity[261];
}

// Opens the take and sets up what is served before the first record is played. It returns false
// with error filled in if the take does not open or its first model definitions are too large for
// one datagram.
bool SimServer::Impl::StartReplay() {
    take.reset(new TakeReplay);
    if (!take->Open(options.replay, options.salvage, error)) {
        return false;
    }
    const ostra::take::TakeSummary& t = take->Summary();
    const std::vector<unsigned char> noModels = {0, 0, 0, 0};  // an entry count of 0
    // A take without model definitions answers requests with an empty list. Those four bytes
    // always fit, so a failure here can only concern firstModels, which the error describes.
    if (!ModelsDatagram(t.models > 0 ? t.firstModels.bytes : noModels, modelDefinition)) {
        error = options.replay + ": offset " + std::to_string(t.firstModels.offset) +
                ": model definitions of " + std::to_string(t.firstModels.bytes.size()) +
                " bytes; one datagram carries at most " + std::to_string(kMaxPayload);
        return false;
    }
    ServeIdentity(t.firstIdentity.bytes);
    const double seconds = static_cast<double>(t.lastDatagramMicros - t.firstDatagramMicros) / 1e6;
    {
        std::lock_guard<std::mutex> lock(servedMutex);
        // N datagrams have N - 1 gaps between them: 101 datagrams over 1 s make 100 a second, or
        // 200 at --speed 2. A take whose datagrams span no time gets 0 instead of a division by
        // zero.
        served.rate =
            seconds > 0 ? static_cast<double>(t.datagrams - 1) / seconds * options.speed : 0.0;
    }

    const unsigned char* id = t.firstIdentity.bytes.data();
    char span[64];
    std::snprintf(span, sizeof span, "%.3g s", seconds);
    std::string how;
    if (options.speed != 1.0) {
        char speed[64];
        std::snprintf(speed, sizeof speed, ", at %g times the speed", options.speed);
        how += speed;
    }
    if (options.loop) {
        how += ", in a loop";
    }
    if (!t.complete) {
        how += ", cut short after " + std::to_string(t.records) + " records";
    }
    const std::string mode = options.unicast ? "unicast to each client that pings"
                                             : "multicast " + options.multicastAddress;
    Say("pallux-sim: replaying " + options.replay + " (" + PrintableText(id, 256) + " " +
        VersionText(id + 256) + ", protocol " + std::to_string(id[260]) + "." +
        std::to_string(id[261]) + ", " + std::to_string(t.datagrams) + " datagrams over " + span +
        how + "), on " + FormatAddress(localAddress) + " command port " +
        std::to_string(commandPort) + ", data port " + std::to_string(dataPort) + ", " + mode);
    return true;
}

// Plays the records in order: identities and models take effect as soon as they are reached, while
// datagrams wait for their time. Every way out is a break, so EndStream runs once whether the take
// ended, a limit was reached, reading failed or a stop was asked for.
void SimServer::Impl::ReplayLoop() {
    const ostra::take::TakeSummary& t = take->Summary();
    const uint64_t first = t.firstDatagramMicros;
    const uint64_t pass = take->PassMicros();
    ProtocolVersion version = VersionOf(t.firstIdentity.bytes);
    // --delay holds a replay back as it holds a made stream back.
    Clock::time_point start = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(options.delay));
    uint64_t passStart = 0;  // take time at which the current pass began
    ostra::take::TakeRecord record;
    std::vector<Outgoing> batch;
    std::vector<CountField> counts;
    int64_t n = 0;  // stream frames so far
    // The recorded number of the frame at which the current numbering began; it is subtracted from
    // the frames that follow.
    int32_t restartBase = 0;
    for (;;) {
        std::string failure;
        // End stands for both the end of the take and a read error, and only the failure text
        // tells them apart. An error ends the replay even with --loop.
        if (take->Next(record, failure) == TakeReplay::Item::End) {
            if (!failure.empty()) {
                Say("pallux-sim: " + failure);
                break;
            }
            if (!options.loop || !take->Rewind()) {
                break;
            }
            // Keeps take time rising over the passes: if a pass lasts 10 s, the first datagram of
            // the second pass is due at 10 s, not at 0.
            passStart += pass;
            continue;
        }
        if (record.kind == ostra::take::RecordKind::Identity) {
            ServeIdentity(record.bytes);
            version = VersionOf(record.bytes);
            continue;
        }
        if (record.kind == ostra::take::RecordKind::Models) {
            std::vector<uint8_t> models;
            // Definitions too large for a datagram are passed over and the previous ones stay in
            // service. The new datagram is built before the lock is taken, so requests wait only
            // for the swap.
            if (ModelsDatagram(record.bytes, models)) {
                std::lock_guard<std::mutex> lock(servedMutex);
                modelDefinition.swap(models);
            }
            continue;
        }

        // A stream datagram, due at its time in the take. Records before the first datagram
        // (the identity, the models) are not waited for.
        const uint64_t at = passStart + (record.micros > first ? record.micros - first : 0);
        // With the first datagram at 2000000 µs, one at 5000000 µs played at speed 2 is due 1.5 s
        // after start. --duration is held against this played time, so it does not include
        // --delay.
        const double seconds = static_cast<double>(at) / 1e6 / options.speed;
        if (options.duration > 0 && seconds >= options.duration) {
            break;
        }
        const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds));
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            // The wait returns true only when stopping is set, which ends it before the due time;
            // false means that the datagram is due. The lock is released before anything is sent.
            if (stateChanged.wait_until(lock, due, [this] { return stopping; })) {
                break;
            }
        }
        const Clock::time_point now = Clock::now();
        // A datagram 2 s late moves the whole schedule by 2 s, so later ones keep their recorded
        // spacing. Smaller delays are caught up by sending at once.
        if (now - due > std::chrono::milliseconds(250)) {
            start += now - due;  // after a stall, resume the schedule instead of bursting
        }

        std::vector<uint8_t> datagram(record.bytes.begin(), record.bytes.end());
        // The four extra bytes make sure that the frame number read below is really there. A
        // shorter frame datagram is passed on as it came.
        const bool frame =
            datagram.size() >= static_cast<size_t>(client::kDatagramHeaderBytes) + 4 &&
            ReadU16(datagram.data()) == PLX_FRAME_OF_DATA;
        batch.clear();
        // These datagrams skip the fault plan and do not raise n, so --frames and --restart-every
        // count frames alone.
        if (!frame) {
            // Messages and whatever else the server sent go out as they came.
            batch.push_back({std::move(datagram), false});
            SendStream(batch, false);
            continue;
        }
        int32_t number = ReadI32(datagram.data() + client::kDatagramHeaderBytes);
        if (options.restartEvery > 0) {
            // With a restart every 100 frames and recorded numbers from 5000 on, frames 5000 to
            // 5099 go out as 0 to 99, and 5100 becomes the new base and goes out as 0. The first
            // base is not counted as a restart.
            if (n % options.restartEvery == 0) {
                restartBase = number;
                if (n > 0) {
                    ++restarts;
                }
            }
            // Unsigned subtraction wraps where a signed one could overflow, should the recorded
            // numbers lie far apart.
            number = static_cast<int32_t>(static_cast<uint32_t>(number) -
                                          static_cast<uint32_t>(restartBase));
            PutI32(datagram.data() + client::kDatagramHeaderBytes, number);
        }
        // The header's own size is cut to the bytes present: if it says 500 and 300 follow, 300
        // are searched. The parentheses around std::min keep a min macro from expanding.
        const size_t payloadBytes =
            (std::min)(static_cast<size_t>(ReadU16(datagram.data() + 2)),
                       datagram.size() - static_cast<size_t>(client::kDatagramHeaderBytes));
        FindFrameCounts(datagram.data() + client::kDatagramHeaderBytes, payloadBytes, version,
                        counts);
        {
            std::lock_guard<std::mutex> lock(servedMutex);
            // Copied before the fault plan takes the datagram over, so this is the whole frame,
            // renumbered but without faults.
            lastReplayedFrame = datagram;
        }
        // One frame may yield no datagram (dropped or held back) or more than one (sent twice, or
        // followed by the one held back). n rises by one regardless, so --frames counts frames
        // played, not datagrams sent.
        faults.Next(std::move(datagram), counts, batch);
        lastIndex = n;
        lastFrameNumber = number;
        nextFrameNumber = number + 1;
        ++framesGenerated;
        SendFrames(batch);
        ++n;
        if (options.frames > 0 && n >= options.frames) {
            break;
        }
    }
    EndStream();
}

}  // namespace ostra::sim
