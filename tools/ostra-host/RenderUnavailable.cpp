// This build draws no pictures of the scene (they are drawn with cairo, which the Windows
// build does not have); the command says so rather than writing nothing.
#include "tools/ostra-host/Render.h"

namespace ostra::hostapp {

const char* const kRenderUnavailable =
    "this build of ostra-host draws no pictures of the scene (render needs cairo)";

bool RenderSketch(const Sketch&, const std::string&, std::string* error) {
    *error = kRenderUnavailable;
    return false;
}

bool RenderScene(const std::string&, TimeTicks, std::string* error) {
    *error = kRenderUnavailable;
    return false;
}

bool CanRender() {
    return false;
}

}  // namespace ostra::hostapp
