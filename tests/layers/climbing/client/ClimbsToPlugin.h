// Reaches another library's header from its own folder: refused.
#pragma once
#include "../plugin/PanelIds.h"
