// The panel's controls by name, as plugin/PanelResource.h names them, for scripts that say
// `click IDC_CONNECT` rather than `click 1016`.
#pragma once

#include <string>

namespace ostra::hostapp {

// The id of the control (or of the dialog template) with this name; false for none.
bool PanelIdByName(const std::string& name, int* id);

}  // namespace ostra::hostapp
