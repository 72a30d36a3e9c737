// The stand-in host's custom controls: what the stand-in offers beyond host/CustomControls.h.
#pragma once

#include "host/HostExport.h"

namespace ostra::standin {

// Registers the window classes CUSTEDIT_CLASS and SPINNER_CLASS with the window system. This
// happens by itself when the stand-in host is loaded; calling it again does nothing.
OSTRA_HOST_API void RegisterCustomControlClasses();

}  // namespace ostra::standin
