# Cross build for 32-bit Windows, the width the host loads, run under Wine:
#
#   cmake -S . -B build-win32 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake
set(OSTRA_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_FILE})  # for builds that the tests make
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OSTRA_MINGW_TRIPLET i686-w64-mingw32)

# Floating point in SSE2 registers: IEEE single and double rounding at every step, as on
# x86-64, rather than the x87 unit's extended precision, which makes comparisons and the pose
# arithmetic come out differently from the other platforms. Every processor that runs a
# Windows of the host's era has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
