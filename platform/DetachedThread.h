// A thread that nobody joins. It runs its work to the end on its own, and it keeps the module
// that holds this code loaded for as long as it runs: its owner can go at once, and unloading
// the module neither waits for the thread nor pulls code from under it. For work that may
// block for long on something outside the module, such as a name lookup.
#pragma once

#include <functional>

namespace ostra {

// Starts `body` on a detached thread that takes its own reference to this module before it
// starts and drops it as its very last act, after `body` and everything it captured are gone.
// False when no thread could be started (body is not run then).
//
// What `body` touches must outlive it or be shared with it (a shared_ptr, say): the thread may
// run on after its owner, and after the module's last other user has let the module go.
bool StartDetachedThread(std::function<void()> body);

}  // namespace ostra
