# Cross build for 64-bit Windows, for the programs that use the client there (Python, engines,
# other hosts), run under 64-bit Wine. The same sources as the 32-bit build; the host loads the
# 32-bit module.
#
#   cmake -S . -B build-win64 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake
set(OSTRA_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_FILE})  # for builds that the tests make
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OSTRA_MINGW_TRIPLET x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
