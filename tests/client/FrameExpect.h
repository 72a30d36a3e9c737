// Compares a decoded frame record with the test frame it was encoded from.
#pragma once

#include <gtest/gtest.h>

#include "client/PalluxRecords.h"
#include "tests/client/WireWriter.h"

namespace ostra::client {

// Checks a decoded record against the test frame it came from, section by section. ExpectFrame
// walks the sections, hands bodies and skeleton segments to ExpectBody, and both pass marker
// arrays to ExpectPoints. Counts and pointers are asserted before an array is indexed;
// ExpectPoints has no such check, so its caller must know that the array holds as many points as
// expected. A failed ASSERT leaves just the function it stands in, so after a bad body ExpectFrame
// goes on to the next. Floats are compared exactly, as decoding must not change them.
inline void ExpectPoints(const MarkerData* decoded, const std::vector<Point>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded[i][0], expected[i][0]) << "marker " << i;
        EXPECT_EQ(decoded[i][1], expected[i][1]) << "marker " << i;
        EXPECT_EQ(decoded[i][2], expected[i][2]) << "marker " << i;
    }
}

inline void ExpectBody(const sRigidBodySample& decoded, const TestRigidBody& expected,
                       bool extras) {
    EXPECT_EQ(decoded.id, expected.id);
    EXPECT_EQ(decoded.x, expected.position[0]);
    EXPECT_EQ(decoded.y, expected.position[1]);
    EXPECT_EQ(decoded.z, expected.position[2]);
    EXPECT_EQ(decoded.qx, expected.orientation[0]);
    EXPECT_EQ(decoded.qy, expected.orientation[1]);
    EXPECT_EQ(decoded.qz, expected.orientation[2]);
    EXPECT_EQ(decoded.qw, expected.orientation[3]);
    ASSERT_EQ(decoded.markerCount, static_cast<int>(expected.markers.size()));
    // Asked for even when the body has no markers: a decoded body has an array at a count of zero
    // too.
    ASSERT_NE(decoded.markerPositions, nullptr);
    ExpectPoints(decoded.markerPositions, expected.markers);
    // Without extras the values are not looked at, since they may be left over from a frame of a
    // newer version.
    if (extras) {
        ASSERT_NE(decoded.markerValuesA, nullptr);
        ASSERT_NE(decoded.markerValuesB, nullptr);
        for (size_t i = 0; i < expected.markers.size(); ++i) {
            EXPECT_EQ(decoded.markerValuesA[i], expected.valuesA[i]);
            EXPECT_EQ(decoded.markerValuesB[i], expected.valuesB[i]);
        }
        EXPECT_EQ(decoded.extraValue, expected.extra);
    }
}

inline void ExpectFrame(const sFrameOfMocapData& decoded, const TestFrame& expected,
                        Version version) {
    EXPECT_EQ(decoded.frameNumber, expected.frameNumber);
    ASSERT_EQ(decoded.markerSetCount, static_cast<int>(expected.markerSets.size()));
    for (size_t i = 0; i < expected.markerSets.size(); ++i) {
        const sMarkerSetSample& set = decoded.markerSets[i];
        EXPECT_STREQ(set.name, expected.markerSets[i].name.c_str());
        ASSERT_EQ(set.markerCount, static_cast<int>(expected.markerSets[i].markers.size()));
        ASSERT_NE(set.markers, nullptr);
        ExpectPoints(set.markers, expected.markerSets[i].markers);
    }
    ASSERT_EQ(decoded.looseMarkerCount, static_cast<int>(expected.looseMarkers.size()));
    // An empty section says nothing about the pointer, which may still lead to an earlier frame's
    // markers.
    if (!expected.looseMarkers.empty()) {
        ExpectPoints(decoded.looseMarkers, expected.looseMarkers);
    }
    ASSERT_EQ(decoded.rigidBodyCount, static_cast<int>(expected.bodies.size()));
    for (size_t i = 0; i < expected.bodies.size(); ++i) {
        SCOPED_TRACE("rigid body " + std::to_string(i));
        ExpectBody(decoded.rigidBodies[i], expected.bodies[i], version.Extras());
    }
    // The test frame may hold skeletons that this version never sent; they are left out of the
    // comparison instead of counted as missing.
    if (version.Skeletons()) {
        ASSERT_EQ(decoded.skeletonCount, static_cast<int>(expected.skeletons.size()));
        for (size_t s = 0; s < expected.skeletons.size(); ++s) {
            const sSkeletonSample& skeleton = decoded.skeletons[s];
            EXPECT_EQ(skeleton.id, expected.skeletons[s].id);
            ASSERT_EQ(skeleton.rigidBodyCount,
                      static_cast<int>(expected.skeletons[s].segments.size()));
            ASSERT_NE(skeleton.rigidBodies, nullptr);
            for (size_t i = 0; i < expected.skeletons[s].segments.size(); ++i) {
                SCOPED_TRACE("skeleton " + std::to_string(s) + " segment " + std::to_string(i));
                // Extras are always expected here: they come with major 2 and skeletons not before
                // 2.1, so a version with skeletons has them.
                ExpectBody(skeleton.rigidBodies[i], expected.skeletons[s].segments[i], true);
            }
        }
    }
    if (version.Labeled()) {
        ASSERT_EQ(decoded.labeledMarkerCount, static_cast<int>(expected.labeled.size()));
        for (size_t i = 0; i < expected.labeled.size(); ++i) {
            EXPECT_EQ(decoded.labeledMarkers[i].id, expected.labeled[i].id);
            EXPECT_EQ(decoded.labeledMarkers[i].x, expected.labeled[i].x);
            EXPECT_EQ(decoded.labeledMarkers[i].y, expected.labeled[i].y);
            EXPECT_EQ(decoded.labeledMarkers[i].z, expected.labeled[i].z);
            EXPECT_EQ(decoded.labeledMarkers[i].extraValue, expected.labeled[i].extra);
        }
    }
    EXPECT_EQ(decoded.trailerValue, expected.trailer[0]);
    EXPECT_EQ(decoded.timecode, expected.trailer[1]);
    EXPECT_EQ(decoded.timecodeSubframe, expected.trailer[2]);
}

}  // namespace ostra::client
