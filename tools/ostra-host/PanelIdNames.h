// The panel's controls by name, as plugin/PanelResource.h names them, for scripts that say
// `click IDC_CONNECT` rather than `click 1016`.
#pragma once

#include <string>
#include <vector>

namespace ostra::hostapp {

struct PanelIdName {
    const char* name;
    int id;
};

// Every name of the header with its id, in the header's order.
std::vector<PanelIdName> PanelIdNames();

// The id of the control (or of the dialog template) with this name; false for none.
bool PanelIdByName(const std::string& name, int* id);

}  // namespace ostra::hostapp
