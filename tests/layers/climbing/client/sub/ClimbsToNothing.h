// Names nothing beside it, so the compiler would go on to the include path: refused.
#pragma once
#include "../Gone.h"
