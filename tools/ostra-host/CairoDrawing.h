// What the program's cairo pictures share: colours, the font, and the caches.
#pragma once

#include <cairo.h>

namespace ostra::hostapp {

constexpr const char* kFont = "DejaVu Sans";

struct Colour {
    double r, g, b;
};

inline void Use(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Cairo and its font library keep caches for the life of the process; handing them back at
// exit keeps leak checkers quiet about what was only ever cached. Every picture drawn with
// cairo calls this first.
void ReleaseCairoCachesAtExit();

}  // namespace ostra::hostapp
