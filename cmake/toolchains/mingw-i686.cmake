# Cross build for 32-bit Windows with the POSIX-threads MinGW-w64 compiler (std::thread), run
# under Wine:
#
#   cmake -S . -B build-win32 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake
#
# Programs are linked statically, so neither the module nor a program needs the compiler's
# run-time DLLs. CTest runs each Windows program (and the test discovery) through
# scripts/wine-run.sh with a Wine prefix of its own under the build folder.
set(OSTRA_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_FILE})  # for builds that the tests make
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_ostra_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_ostra_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_ostra_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_ostra_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_ostra_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating point in SSE2 registers: IEEE single and double rounding at every step, as on
# x86-64, rather than the x87 unit's extended precision, which makes comparisons and the pose
# arithmetic come out differently from the other platforms. Every processor that runs a
# Windows of the host's era has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The Wine prefix lives in the build folder, so every build has its own and removing the
# folder removes it.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
