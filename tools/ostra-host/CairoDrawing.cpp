/*
 * Resets cairo's static data, then fontconfig's, from a function-local static's destructor, so
 * repeated calls release once.
 */
#include "tools/ostra-host/CairoDrawing.h"

#include <fontconfig/fontconfig.h>

namespace ostra::hostapp {

namespace {

struct CacheRelease {
    ~CacheRelease() {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

}  // namespace

void ReleaseCairoCachesAtExit() {
    static CacheRelease release;
}

}  // namespace ostra::hostapp
