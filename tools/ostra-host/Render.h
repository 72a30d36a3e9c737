// Pictures of the scene: the figures' bones and the nodes seen from the front and from above,
// side by side, with the time in a corner, written as PNG.
#pragma once

#include <string>

#include "host/HostTime.h"
#include "tools/ostra-host/SceneSketch.h"

namespace ostra::hostapp {

constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 680;

// Draws the sketch to a PNG file. False with `error` set when the file cannot be written.
bool RenderSketch(const Sketch& sketch, const std::string& file, std::string* error);

// The stand-in scene at time t.
bool RenderScene(const std::string& file, TimeTicks t, std::string* error);

// Whether this build draws pictures of the scene at all.
bool CanRender();

}  // namespace ostra::hostapp
