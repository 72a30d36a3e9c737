// Cairo and its font library keep caches for the life of the process; handing them back at
// exit keeps leak checkers quiet about what was only ever cached. Every picture drawn with
// cairo calls this first.
#pragma once

namespace ostrahost {

void ReleaseCairoCachesAtExit();

}  // namespace ostrahost
