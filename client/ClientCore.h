// ClientCore: the client engine behind PalluxClient in multicast mode, and the base of the
// unicast engine. It owns the sockets, listener threads, buffers and records of one client.
#pragma once

#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"

struct DescriptionsBlock;

class ClientCore {
public:
    ClientCore();
    virtual ~ClientCore();
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // ---- Engine operations (start-up, listeners, requests) ----

    // ---- Decoders: turn payloads into records under the server's protocol version ----
    //
    // The version is serverDescription.protocolVer (major, minor), read once per payload.
    // A decoder reads only the bytes it is given: nDataBytes, or the end pointer, is a hard
    // limit. Pass ReceivedPayloadBytes() of the datagram, never the header's nDataBytes alone.
    // They trace through PalluxHelper::TraceMessage and take no lock.

    // Decodes a PLX_FRAME_OF_DATA payload into `frame`. Result: the bytes the frame occupies
    // (32 or more), or 1 when it fails. A frame fails on a count out of range, a body with
    // more than 10 markers, no memory for an array, or any field that lies past nDataBytes
    // ("[Client] Packet data bytes exceeded.", whatever section it is in). A failed record is
    // not to be passed on, but stays safe to decode into again and to clear: every count in
    // it stays within the array it describes. Counts the protocol leaves unbounded are kept
    // within the received bytes: a negative or oversized marker count of a marker set, or
    // segment count of a skeleton, fails the frame; a negative loose-marker count is read as
    // none. Names are cut to fit their 256-byte fields and always end with a NUL.
    // `frame` must be zero-filled or have been filled by these decoders only.
    int DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame);

    // One marker set at `pos`. Result: the bytes read (the position is advanced), or 0 when
    // the set runs past `end`, has a negative marker count, or no memory is left (the
    // position is not advanced; the sample keeps a consistent count and array).
    int DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet);

    // One rigid body or skeleton segment at `pos`. Result: the bytes read (36 + 12 n below
    // major 2, 40 + 20 n from 2 on; the position is advanced), or 1 when the body is refused:
    // more than 10 markers, bytes past `end`, or no memory. A refused body keeps its marker
    // count and arrays. Below major 2 the per-marker values and extra value are not touched.
    int DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body);

    // Decodes a PLX_MODEL_DEFINITION payload into a new record that this engine owns until
    // it is destroyed (records handed out before stay valid). Result: the record, or none
    // when memory runs out or the payload runs past nDataBytes anywhere (texts included).
    // At most 200 entries are kept; a skeleton keeps at most 200 bodies, and the rest are
    // passed over. An entry of unknown type is kept with its type and an empty def and ends
    // the decoding, since nothing tells where the next entry starts.
    sDataDescriptions* DecodeDataDescriptions(const char* payload, int nDataBytes);

    // One rigid-body definition at `pos`: the name (major 2 and later), then id, secondId,
    // x, y, z. Result: the bytes read (the position is advanced), or 0 when it runs past
    // `end` (the position is not advanced).
    int DecodeRigidBodyDef(const char*& pos, const char* end, sRigidBodyDef& def);

    // ---- Record ownership ----
    //
    // Every array a frame record points to was made by the decoders and belongs to the
    // record; an array is replaced (or reused when it already has room) by the next decode
    // and released when the record is cleared or the engine goes. Descriptions records are
    // kept, each with its own copy of its payload, until the engine goes.

    // Releases every array the frame holds, then sets all its bytes to zero.
    static void ClearFrame(sFrameOfMocapData& frame);

protected:
    // ---- Engine state ----
    sServerDescription serverDescription;  // protocolVer governs decoding
    sDataDescriptions* descriptions;       // newest model definitions; none until decoded
    sFrameOfMocapData streamFrame;         // filled from the frame stream
    sFrameOfMocapData requestedFrame;      // filled by replies to PLX_FRAME_REQUEST

private:
    // ---- Record ownership ----
    PalluxProtocol DecodingProtocol() const;
    void ReleaseRecords();                // frame arrays and every descriptions record
    DescriptionsBlock* madeDescriptions;  // every descriptions record made, newest first
};
