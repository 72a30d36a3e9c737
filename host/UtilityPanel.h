// IUtilityPanel: the host's utility panel, given to the utility when it is opened and closed.
#pragma once

#include "host/HostExport.h"

class OSTRA_HOST_API IUtilityPanel {
public:
    virtual ~IUtilityPanel();

    // Closes the open utility in the host's command panel.
    virtual void CloseUtility() = 0;
};
