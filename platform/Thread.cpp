/*
 * Keeps one atomic flag that starts false and, once set, stays set.
 */
#include "platform/Thread.h"

#include <atomic>

namespace ostra {

namespace {

std::atomic<bool> unloading{false};

}  // namespace

void NoteModuleUnloading() {
    unloading = true;
}

bool ModuleUnloading() {
    return unloading;
}

}  // namespace ostra
