/*
 * Turns frame samples, model definitions and peer identities into payload bytes, which
 * MakeDatagram then puts behind a command and length header. The encoders append through a
 * WireWriter to a fresh vector, so the order of the calls is the wire layout. EncodeFrame can also
 * report where its counts stand, measured from the start of the payload and not of the datagram.
 * FindFrameCounts reads the same layout back and has to change along with it.
 */
#include "tools/pallux-sim/SimEncoder.h"

#include <cassert>

#include "tools/pallux-sim/WireWriter.h"

namespace ostra::sim {
namespace {

void WritePoint(WireWriter& w, const Point& p) {
    w.F32(p.x);
    w.F32(p.y);
    w.F32(p.z);
}

// Writes a count and notes where it stands.
void Count(WireWriter& w, size_t n, int32_t limit, std::vector<CountField>* counts) {
    // The offset must be taken before the count is written. The first one in a frame is 4, just
    // after the frame number.
    if (counts) {
        counts->push_back({w.Size(), static_cast<int32_t>(n), limit});
    }
    w.I32(static_cast<int32_t>(n));
}

// Serves both loose rigid bodies and skeleton segments, so a change here alters both.
void WriteRigidBody(WireWriter& w, const RigidBodySample& rb, ProtocolVersion version,
                    std::vector<CountField>* counts) {
    w.I32(rb.id);
    WritePoint(w, rb.position);
    w.F32(rb.qx);
    w.F32(rb.qy);
    w.F32(rb.qz);
    w.F32(rb.qw);
    Count(w, rb.markers.size(), kMaxMarkersPerRigidBody, counts);
    for (const Point& m : rb.markers) {
        WritePoint(w, m);
    }
    // The extras are laid out by column: all the identifiers, then all the sizes, then one mean
    // error.
    if (version.HasRigidBodyExtras()) {
        for (size_t i = 0; i < rb.markers.size(); ++i) {
            // A list shorter than the markers is padded with 0 and a longer one is cut, because
            // the reader takes the marker count as the length of both columns.
            w.U32(i < rb.markerIds.size() ? rb.markerIds[i] : 0);
        }
        for (size_t i = 0; i < rb.markers.size(); ++i) {
            w.F32(i < rb.markerSizes.size() ? rb.markerSizes[i] : 0.0f);
        }
        w.F32(rb.meanError);
    }
}

// With older versions the name is left out altogether, not sent as an empty text.
void WriteRigidBodyDef(WireWriter& w, const RigidBodyDef& def, ProtocolVersion version) {
    if (version.HasRigidBodyDefNames()) {
        w.Text(def.name);
    }
    w.I32(def.id);
    w.I32(def.parentId);
    WritePoint(w, def.offset);
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const FrameSample& frame, ProtocolVersion version,
                                 std::vector<CountField>* counts) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    w.I32(frame.frameNumber);
    // Marker sets, loose markers and rigid bodies are written under every version; the two later
    // sections depend on it. An empty section still writes its count of 0.
    Count(w, frame.markerSets.size(), kMaxMarkerSets, counts);
    for (const MarkerSetSample& set : frame.markerSets) {
        w.Text(set.name);
        Count(w, set.markers.size(), -1, counts);
        for (const Point& m : set.markers) {
            WritePoint(w, m);
        }
    }
    Count(w, frame.looseMarkers.size(), -1, counts);
    for (const Point& m : frame.looseMarkers) {
        WritePoint(w, m);
    }
    Count(w, frame.rigidBodies.size(), kMaxRigidBodies, counts);
    for (const RigidBodySample& rb : frame.rigidBodies) {
        WriteRigidBody(w, rb, version, counts);
    }
    // Under a version without skeletons not even the count is written, so a reader must know the
    // version to find what follows.
    if (version.HasSkeletons()) {
        Count(w, frame.skeletons.size(), kMaxSkeletons, counts);
        for (const SkeletonSample& sk : frame.skeletons) {
            w.I32(sk.id);
            Count(w, sk.segments.size(), -1, counts);
            for (const RigidBodySample& seg : sk.segments) {
                WriteRigidBody(w, seg, version, counts);
            }
        }
    }
    if (version.HasLabeledMarkers()) {
        Count(w, frame.labeledMarkers.size(), kMaxLabeledMarkers, counts);
        for (const LabeledMarkerSample& m : frame.labeledMarkers) {
            w.I32(m.id);
            WritePoint(w, m.position);
            w.F32(m.size);
        }
    }
    w.F32(frame.latency);
    w.U32(frame.timecode);
    w.U32(frame.timecodeSubframe);
    w.U32(0);  // end of the frame
    return out;
}

std::vector<uint8_t> EncodeModelDefinition(const ModelDef& model, ProtocolVersion version) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    // One total covers all three kinds: 2 marker sets, 1 rigid body and 1 skeleton give 4. Each
    // entry then opens with its kind, 0, 1 or 2, which tells the reader how to parse it.
    w.I32(static_cast<int32_t>(model.markerSets.size() + model.rigidBodies.size() +
                               model.skeletons.size()));
    for (const MarkerSetDef& set : model.markerSets) {
        w.I32(0);
        w.Text(set.name);
        w.I32(static_cast<int32_t>(set.markerNames.size()));
        for (const std::string& name : set.markerNames) {
            w.Text(name);
        }
    }
    for (const RigidBodyDef& rb : model.rigidBodies) {
        w.I32(1);
        WriteRigidBodyDef(w, rb, version);
    }
    for (const SkeletonDef& sk : model.skeletons) {
        w.I32(2);
        w.Text(sk.name);
        w.I32(sk.id);
        w.I32(static_cast<int32_t>(sk.segments.size()));
        for (const RigidBodyDef& seg : sk.segments) {
            // Segments carry no kind number of their own; the skeleton's segment count delimits
            // them.
            WriteRigidBodyDef(w, seg, version);
        }
    }
    return out;
}

std::vector<uint8_t> EncodePeerIdentity(const std::string& appName, Version4 appVersion,
                                        Version4 protocolVersion) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    w.FixedText256(appName);
    // The application version goes first, and each version is four single bytes, so byte order
    // plays no part.
    for (Version4 v : {appVersion, protocolVersion}) {
        w.U8(v.major);
        w.U8(v.minor);
        w.U8(v.build);
        w.U8(v.revision);
    }
    return out;
}

std::vector<uint8_t> MakeDatagram(uint16_t command, const std::vector<uint8_t>& payload) {
    // The cast below keeps only the low 16 bits, so a payload of 65536 bytes would be announced as
    // 0.
    assert(payload.size() <= 0xFFFF);
    std::vector<uint8_t> out;
    out.reserve(client::kDatagramHeaderBytes + payload.size());
    WireWriter w(out);
    w.U16(command);
    // The length covers the payload alone, without the header.
    w.U16(static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace ostra::sim
