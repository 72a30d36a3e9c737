#include "tools/ostra-host/PanelIdNames.h"

#include <iterator>

#include "plugin/PanelResource.h"

namespace ostra::hostapp {

namespace {

// One entry for each #define of PanelResource.h, written by the build
// (tools/ostra-host/CMakeLists.txt): the names come from the header, the values from its macros.
const PanelIdName kPanelIdNames[] = {
#include "PanelIdNames.inc"
};

}  // namespace

std::vector<PanelIdName> PanelIdNames() {
    return std::vector<PanelIdName>(std::begin(kPanelIdNames), std::end(kPanelIdNames));
}

bool PanelIdByName(const std::string& name, int* id) {
    for (const PanelIdName& entry : kPanelIdNames) {
        if (name == entry.name) {
            *id = entry.id;
            return true;
        }
    }
    return false;
}

}  // namespace ostra::hostapp
