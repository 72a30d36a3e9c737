/*
 * Loads a take file into memory as model definitions and poses, ready for export. The file is read
 * twice: CheckPlayable judges it and finds where its whole records end, then a second TakeReader
 * walks the records up to that point and hands their payloads to one TakeDecoder. Identity records
 * set the protocol version and unit scale for the records after them, so the records must be taken
 * in file order. Each decoded frame goes to the rotation sense meter and, copied, into the result.
 * The caller's motion is filled only when all of this has succeeded.
 */
#include "tools/pallux-take/TakeMotion.h"

#include <cstring>
#include <memory>

#include "client/Decoders.h"
#include "client/DescriptionsBlock.h"
#include "client/PalluxWire.h"
#include "tools/pallux-take/TakeSense.h"
#include "tools/take/TakePlayable.h"

namespace ostra::take {
namespace {

// The client's own decoders, under the protocol version the take's server announced.
class TakeDecoder {
public:
    // Zeroed so that the destructor can pass the record to ClearFrame even if no frame was ever
    // decoded.
    TakeDecoder() { std::memset(&frame_, 0, sizeof frame_); }
    ~TakeDecoder() { client::ClearFrame(frame_); }
    // A copy would share the pointers inside the frame record, and both destructors would run
    // ClearFrame on them.
    TakeDecoder(const TakeDecoder&) = delete;
    TakeDecoder& operator=(const TakeDecoder&) = delete;
    void SetProtocol(unsigned char major, unsigned char minor) { protocol_ = {major, minor}; }
    // The frame record, or none when the payload does not decode.
    const sFrameOfMocapData* Frame(const unsigned char* payload, int bytes) {
        // Every call decodes into the same record, so a returned frame is good only until the next
        // call; LoadTakeMotion copies it at once.
        const int used =
            client::DecodeFrame(protocol_, reinterpret_cast<const char*>(payload), bytes, &frame_);
        return used > 1 ? &frame_ : nullptr;
    }
    // Kept until the decoder goes.
    const sDataDescriptions* Models(const unsigned char* payload, int bytes) {
        return kept_.Keep(client::DecodeDataDescriptions(
            protocol_, reinterpret_cast<const char*>(payload), bytes));
    }

private:
    client::PalluxProtocol protocol_ = {0, 0};
    sFrameOfMocapData frame_;
    client::DescriptionsKept kept_;
};

// Stops at the first zero or at the end of the field, so a name that fills its field without a
// terminator is not read past it.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

SegmentModel SegmentOf(const sRigidBodyDef& d) {
    SegmentModel s;
    s.name = FieldText(d.name, sizeof d.name);
    s.id = d.id;
    // For a segment of a skeleton, secondId is the id of its parent segment.
    s.parentId = d.secondId;
    s.x = d.x;
    s.y = d.y;
    s.z = d.z;
    return s;
}

void CopyModels(const sDataDescriptions& defs, std::vector<SkeletonModel>& skeletons,
                std::vector<BodyModel>& bodies) {
    // A negative count is taken as none, and the loop stops at kMaxDescriptions however large the
    // count is.
    const int count = defs.descriptionCount < 0 ? 0 : defs.descriptionCount;
    for (int i = 0; i < count && i < kMaxDescriptions; ++i) {
        const sDescriptionEntry& e = defs.entries[i];
        if (e.def == nullptr) {
            continue;
        }
        // The type must be tested before the cast, because def does not carry its own type.
        // Entries of other types are passed over.
        if (e.type == DESC_RIGID_BODY) {
            const auto& d = *static_cast<const sRigidBodyDef*>(e.def);
            bodies.push_back({FieldText(d.name, sizeof d.name), d.id});
        } else if (e.type == DESC_SKELETON) {
            const auto& d = *static_cast<const sSkeletonDef*>(e.def);
            SkeletonModel sk;
            sk.name = FieldText(d.name, sizeof d.name);
            sk.id = d.id;
            const int n = d.rigidBodyCount < 0 ? 0 : d.rigidBodyCount;
            for (int k = 0; k < n && k < kMaxSkeletonRigidBodies; ++k) {
                sk.segments.push_back(SegmentOf(d.rigidBodies[k]));
            }
            skeletons.push_back(sk);
        }
    }
}

// Compares in order and with exact float equality: the same skeletons listed in another order, or
// an offset that differs in its last bit, count as a change.
bool SameSegments(const std::vector<SkeletonModel>& a, const std::vector<SkeletonModel>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].id != b[i].id ||
            a[i].segments.size() != b[i].segments.size()) {
            return false;
        }
        for (size_t k = 0; k < a[i].segments.size(); ++k) {
            const SegmentModel& s = a[i].segments[k];
            const SegmentModel& t = b[i].segments[k];
            if (s.name != t.name || s.id != t.id || s.parentId != t.parentId || s.x != t.x ||
                s.y != t.y || s.z != t.z) {
                return false;
            }
        }
    }
    return true;
}

// The values fill Pose's members in the order they are declared, so swapping two floats there
// would mix up coordinates without a compile error.
Pose PoseOf(const sRigidBodySample& b) {
    return {b.id, b.x, b.y, b.z, b.qx, b.qy, b.qz, b.qw};
}

MotionFrame CopyFrame(const sFrameOfMocapData& f, uint64_t micros) {
    MotionFrame out;
    out.number = f.frameNumber;
    out.micros = micros;
    for (int i = 0; i < f.rigidBodyCount; ++i) {
        out.bodies.push_back(PoseOf(f.rigidBodies[i]));
    }
    for (int i = 0; i < f.skeletonCount; ++i) {
        const sSkeletonSample& s = f.skeletons[i];
        PoseSet set;
        set.id = s.id;
        // A skeleton without a segment array still gets its PoseSet, with the id and no segments.
        for (int k = 0; k < s.rigidBodyCount && s.rigidBodies != nullptr; ++k) {
            set.segments.push_back(PoseOf(s.rigidBodies[k]));
        }
        out.skeletons.push_back(set);
    }
    return out;
}

}  // namespace

ServerApp AppFromName(const std::string& name) {
    // The whole name must match: "OSTRA" is accepted, while "Ostra 2" already fails on length and
    // ends as Unknown.
    auto same = [&](const char* word) {
        if (name.size() != std::strlen(word)) {
            return false;
        }
        for (size_t i = 0; i < name.size(); ++i) {
            // The casts matter because tolower is undefined for negative values, which a plain
            // char above 127 can have.
            if (std::tolower(static_cast<unsigned char>(name[i])) !=
                std::tolower(static_cast<unsigned char>(word[i]))) {
                return false;
            }
        }
        return true;
    };
    if (same("Halden")) {
        return ServerApp::Halden;
    }
    if (same("Ostra")) {
        return ServerApp::Ostra;
    }
    return ServerApp::Unknown;
}

// Unknown shares Halden's scale: a coordinate of 1500 is 1.5 m from Ostra and 1500 m from the
// others.
double MetresPerUnit(ServerApp app) {
    return app == ServerApp::Ostra ? 0.001 : 1.0;
}

bool LoadTakeMotion(const std::string& path, bool salvage, TakeMotion& motion, std::string& error) {
    // Cleared first, so a failed load does not leave an earlier take in it.
    motion = TakeMotion();
    FileSource file;
    TakeError failure;
    if (!file.Open(path, failure)) {
        error = path + ": " + failure.message;
        return false;
    }
    TakeSummary summary;
    if (!CheckPlayable(file, salvage, summary, error)) {
        error = path + ": " + error;
        return false;
    }
    // This only counts records; whether one of them decodes is known after the loop.
    if (summary.models == 0) {
        error = path + ": the take holds no model definitions, so nothing names its segments";
        return false;
    }

    TakeMotion out;
    auto decoder = std::make_unique<TakeDecoder>();
    TakeSenseMeter meter;
    bool haveModels = false;
    TakeReader reader(file);
    TakeRecord record;
    if (!reader.Begin(failure)) {
        error = path + ": " + failure.message;
        return false;
    }
    // In a salvaged take this stops before Next would report the cut as an error. A complete take
    // leaves through Step::End instead.
    while (reader.Offset() < summary.wholeBytes) {  // a salvaged take ends at its cut
        const TakeReader::Step step = reader.Next(record, failure);
        if (step == TakeReader::Step::End) {
            break;
        }
        if (step == TakeReader::Step::Error) {
            error = path + ": " + failure.message + " (the file changed while it was read)";
            return false;
        }
        const unsigned char* bytes = record.bytes.data();
        const int size = static_cast<int>(record.bytes.size());
        switch (record.kind) {
            case RecordKind::Identity: {
                sPeerIdentity id;
                // The reader passes only identity records of exactly kIdentityBytes, so the copy
                // stays inside them while sPeerIdentity is no larger.
                std::memcpy(&id, bytes, sizeof id);
                out.appName = FieldText(id.appName, sizeof id.appName);
                out.app = AppFromName(out.appName);
                out.protocolMajor = id.protocolVersion[0];
                out.protocolMinor = id.protocolVersion[1];
                decoder->SetProtocol(id.protocolVersion[0], id.protocolVersion[1]);
                // Gives 1 for Ostra (1000 × 0.001) and 1000 for the others.
                meter.SetMillimetresPerUnit(1000.0 * MetresPerUnit(out.app));
                break;
            }
            case RecordKind::Models: {
                const sDataDescriptions* defs = decoder->Models(bytes, size);
                if (defs == nullptr) {
                    break;  // a payload the decoder refuses holds no models to use
                }
                meter.SetDescriptions(*defs);
                std::vector<SkeletonModel> skeletons;
                std::vector<BodyModel> bodies;
                CopyModels(*defs, skeletons, bodies);
                // The meter gets each definition that decodes, but the result keeps the first;
                // later ones are only compared with it.
                if (!haveModels) {
                    out.skeletons = skeletons;
                    out.bodies = bodies;
                    haveModels = true;
                } else if (!SameSegments(out.skeletons, skeletons)) {
                    out.modelsChange = true;
                }
                break;
            }
            case RecordKind::Datagram: {
                // The size test comes first because it guards the two id bytes. They are
                // little-endian: 0x34 0x12 gives 0x1234. Other messages are skipped without
                // counting as undecodable.
                if (size < client::kDatagramHeaderBytes ||
                    (bytes[0] | bytes[1] << 8) != PLX_FRAME_OF_DATA) {
                    break;
                }
                const sFrameOfMocapData* frame = decoder->Frame(
                    bytes + client::kDatagramHeaderBytes, size - client::kDatagramHeaderBytes);
                if (frame == nullptr) {
                    ++out.undecodable;
                    break;
                }
                meter.AddFrame(*frame);
                out.frames.push_back(CopyFrame(*frame, record.micros));
                break;
            }
            case RecordKind::End:
                break;
        }
    }
    if (!haveModels) {
        error = path + ": none of the take's model definitions could be read";
        return false;
    }
    // CheckPlayable made sure of a datagram, but not that it is a frame or that it decodes.
    if (out.frames.empty()) {
        error = path + ": none of the take's stream datagrams is a frame that can be read";
        return false;
    }
    out.sense = meter.Result(out.senseReport);
    motion = std::move(out);
    return true;
}

}  // namespace ostra::take
