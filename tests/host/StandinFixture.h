// A fresh stand-in scene for every test.
#pragma once

#include <gtest/gtest.h>

#include "host/AnimateMode.h"
#include "host/standin/Scene.h"

// Resets the scene before and after each test, so nodes, time and animate mode left by one test do
// not reach the next.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override { scene.Reset(); }
    void TearDown() override { scene.Reset(); }

    ostra::standin::Scene& scene = ostra::standin::TheScene();
};

inline Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTranslate(Point3(x, y, z));
    return m;
}
