#!/usr/bin/env bash
# install_test.sh BUILD_DIR OUTSIDE_SRC CXX "EXTRA_FLAGS" CMAKE
set -euo pipefail
build=$1 outside=$2 cxx=$3 flags=$4 cmake=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"

for f in include/OstraMoCap/PalluxClient.h include/OstraMoCap/PalluxHelper.h \
         include/OstraMoCap/PalluxC.h include/OstraMoCap/PalluxCRecords.h \
         include/OstraMoCap/PalluxRecords.h include/OstraMoCap/PalluxExport.h \
         include/OstraMoCap/SocketTypes.h lib/libOstraMoCap.so lib/pkgconfig/ostramocap.pc \
         lib/cmake/OstraMoCap/OstraMoCapConfig.cmake; do
    [ -f "$prefix/$f" ] || { echo "missing from the prefix: $f"; exit 1; }
done

# The module exports the helper class.
nm -DC "$prefix/lib/libOstraMoCap.so" > "$work/exports.txt"
grep -q ' T PalluxHelper::TimecodeStringify' "$work/exports.txt" ||
    { echo "PalluxHelper is not exported"; exit 1; }

# 1. pkg-config, with nothing else on the include or library path.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset PKG_CONFIG_LIBDIR CPATH CPLUS_INCLUDE_PATH LIBRARY_PATH LD_LIBRARY_PATH
read -r -a pc_flags <<< "$(pkg-config --cflags --libs ostramocap)"
read -r -a extra <<< "$flags"
"$cxx" -std=c++17 -Wall -Wextra -Werror "${extra[@]}" "$outside/main.cpp" "${pc_flags[@]}" \
    -o "$work/outside-pc"
"$work/outside-pc"

# 2. The CMake package.
CXXFLAGS="$flags" LDFLAGS="$flags" "$cmake" -S "$outside" -B "$work/outside-build" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/outside-build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/outside-build/outside"
