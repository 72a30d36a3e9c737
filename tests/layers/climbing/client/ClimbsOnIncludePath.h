// Climbs out of an include folder into the layer folder of another target: refused.
#pragma once
#include <../ostra_plugin/plugin/PanelIds.h>
