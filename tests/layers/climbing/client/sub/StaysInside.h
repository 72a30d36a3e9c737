// A header of the same library beside it: allowed.
#pragma once
#include "../Records.h"
