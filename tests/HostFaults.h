// Host faults raised on purpose by the stand-in host, for the tests that catch them in
// another binary.
#pragma once

#include <gtest/gtest.h>

// On Windows every binary here links the compiler's unwinder statically, and an unwinder
// carries an exception only through its own binary's frames: a fault raised in
// OstraStandin.dll cannot reach a handler in the test program or the module.
#if defined(_WIN32)
#define SKIP_IF_HOST_FAULTS_CANNOT_CROSS_LIBRARIES()                                     \
    GTEST_SKIP() << "a host fault raised in OstraStandin.dll cannot reach a handler in " \
                    "another binary on Windows (each links the compiler's unwinder statically)"
#else
#define SKIP_IF_HOST_FAULTS_CANNOT_CROSS_LIBRARIES() static_cast<void>(0)
#endif
