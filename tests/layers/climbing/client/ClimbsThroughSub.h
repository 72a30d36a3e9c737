// Climbs out by a detour through a folder of its own: refused.
#pragma once
#include "sub/../../plugin/PanelIds.h"
