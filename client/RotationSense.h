/* The rotation sense of a server, measured from its own stream.
 *
 * A server's quaternions either turn by the right-hand rule (the rotation from segment to
 * world) or the other way (world to segment, which is the left-hand rule read the usual way);
 * the protocol does not say which. The stream tells: a skeleton segment's position, less its
 * parent's, is the parent's rotation applied to the segment's offset in the model definition.
 * Read in the wrong sense the two disagree by about the bones' length as soon as the figure
 * leaves its rest pose; at rest both readings agree and nothing can be told.
 *
 * The records compile as C and as C++; the meter is C++ only. Installed beside PalluxClient.h
 * and PalluxC.h, which both bring it in. */
#pragma once

#include "PalluxExport.h"

enum ePalluxRotationSense {
    PalluxRotationSenseUnknown = 0,   /* the data cannot tell yet */
    PalluxRotationSenseRightHand = 1, /* segment to world, the right-hand rule */
    PalluxRotationSenseLeftHand = 2   /* world to segment */
};

typedef struct sRotationSenseReport {
    int sense;              /* ePalluxRotationSense */
    int framesUsed;         /* frames whose evidence the decision rests on */
    double residualRightMm; /* residual reading the rotations by the right-hand rule */
    double residualLeftMm;  /* the same by the left-hand rule */
} sRotationSenseReport;

#ifdef __cplusplus

#include "PalluxRecords.h"

namespace ostra::client {

// Measures the sense from the model definitions and the frames. Not thread-safe: one thread
// at a time (the client guards its own meter with a lock).
//
// Every skeleton segment whose parent is streamed too gives one piece of evidence per frame:
// the distance between its streamed position, less its parent's, and its offset turned by the
// parent's streamed rotation read each way. A frame counts when the two readings there differ
// clearly (the figure is away from its rest pose). The meter decides once kMinFrames frames
// count, one reading's residual (root mean square over them) is small against the bones'
// length and the other's clearly large; until then, and for good when neither fits (positions
// that are not where the rotations say, rotations relative to the parent), it says unknown.
// Once decided it stays decided until Reset; AddFrame then returns at once. Rigid bodies give
// no evidence: their marker offsets are not in the model definitions.
class OSTRA_API RotationSenseMeter {
public:
    static constexpr int kMinFrames = 30;
    // A frame counts when the readings predict places apart by this share of the bone length.
    static constexpr double kTellApart = 0.05;
    // A residual is small up to this share of the bones' length (root mean square) ...
    static constexpr double kSmall = 0.05;
    // ... and clearly large from this share, and also this many times the small one.
    static constexpr double kLarge = 0.15;
    static constexpr double kLargeOverSmall = 5.0;
    // Skeletons measured per frame (the first ones of each frame) and segments per skeleton.
    static constexpr int kMeasuredSkeletons = 10;
    static constexpr int kMeasuredSegments = kMaxSkeletonRigidBodies;

    RotationSenseMeter();
    ~RotationSenseMeter();
    RotationSenseMeter(const RotationSenseMeter&) = delete;
    RotationSenseMeter& operator=(const RotationSenseMeter&) = delete;

    // Forgets the evidence and the decision (a new connection, a restart, a new version); the
    // descriptions stay until SetDescriptions replaces them.
    void Reset();
    // Takes each skeleton's segments: their ids, parents (secondId) and offsets. Forgets the
    // evidence and the decision unless the skeletons are the same as before (the definitions
    // asked for again). The record is only read, and not kept.
    void SetDescriptions(const sDataDescriptions& defs);
    // The lengths of the stream in millimetres per unit: 1 (millimetres) unless told; a
    // stream in metres is 1000. Only the residuals reported depend on it.
    void SetMillimetresPerUnit(double millimetres);
    // Adds one frame's evidence. Reads only the frame's counted entries; allocates nothing.
    void AddFrame(const sFrameOfMocapData& frame);
    sRotationSenseReport Report() const;

    // The report as one sentence, NUL-ended in `text` (as much as fits `size`), e.g.
    // "Rotation sense of the stream: right-hand (over 120 frames: 0.3 mm against 41.0 cm the
    // other way)." or "Rotation sense of the stream: not known yet (20 frames tell)."
    // [any thread]
    static void Describe(const sRotationSenseReport& report, char* text, int size);
    // "right-hand", "left-hand", or null when not known.
    static const char* SenseName(int sense);

private:
    struct Model;
    struct Evidence {
        int framesUsed = 0;
        double sumRight = 0, sumLeft = 0, sumOffset = 0;  // squared, over counted pieces
        long long pieces = 0;
    };
    void Decide();

    Model* model_;  // owned; the descriptions as the meter reads them
    Evidence evidence_;
    double millimetresPerUnit_ = 1.0;
    int sense_ = PalluxRotationSenseUnknown;
};

}  // namespace ostra::client

#endif
