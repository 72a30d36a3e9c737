#include "platform/Thread.h"

#include <atomic>

namespace ostra {

namespace {

std::atomic<bool> unloading{false};

}  // namespace

// Unloading takes no lock here that a thread's exit would need: joins wait as always.
void NoteModuleUnloading() {
    unloading = true;
}

bool ModuleUnloading() {
    return unloading;
}

}  // namespace ostra
