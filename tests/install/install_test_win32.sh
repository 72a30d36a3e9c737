#!/usr/bin/env bash
# install_test_win32.sh BUILD_DIR OUTSIDE_SRC CXX CMAKE TOOLCHAIN_FILE EMULATOR...
# The Windows install: the DLL with its import library and the client headers; an outside
# Windows program builds against them (pkg-config, then the CMake package) and runs under the
# emulator with the DLL beside it.
set -euo pipefail
build=$1 outside=$2 cxx=$3 cmake=$4 toolchain=$5
shift 5
emulator=("$@")
tools=${cxx%-g++*}  # e.g. /usr/bin/i686-w64-mingw32

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-install-win32.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"

for f in include/OstraMoCap/PalluxClient.h include/OstraMoCap/PalluxHelper.h \
         include/OstraMoCap/PalluxC.h include/OstraMoCap/PalluxCRecords.h \
         include/OstraMoCap/PalluxRecords.h include/OstraMoCap/PalluxExport.h \
         include/OstraMoCap/SocketTypes.h bin/OstraMoCap.dlu lib/libOstraMoCap.dll.a \
         lib/pkgconfig/ostramocap.pc lib/cmake/OstraMoCap/OstraMoCapConfig.cmake; do
    [ -f "$prefix/$f" ] || { echo "missing from the prefix: $f"; exit 1; }
done

# A DLL of the build's width that exports the helper class and needs no run-time DLL of the
# compiler.
"$tools-objdump" -p "$prefix/bin/OstraMoCap.dlu" > "$work/pe.txt"
case "$tools" in
    *x86_64*) magic=020b width=64 ;;
    *) magic=010b width=32 ;;
esac
grep -q "^Magic.*$magic" "$work/pe.txt" || { echo "not a $width-bit PE image"; exit 1; }
grep -q 'PalluxHelper17TimecodeStringify' "$work/pe.txt" ||
    { echo "PalluxHelper is not exported"; exit 1; }
if grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)' "$work/pe.txt"; then
    echo "the module needs a run-time DLL of the compiler"
    exit 1
fi

static=(-static -static-libgcc -static-libstdc++)

# 1. pkg-config, with nothing else on the include or library path.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset PKG_CONFIG_LIBDIR CPATH CPLUS_INCLUDE_PATH LIBRARY_PATH
read -r -a pc_flags <<< "$(pkg-config --cflags --libs ostramocap)"
"$cxx" -std=c++17 -Wall -Wextra ${OSTRA_WERROR:+-Werror} "$outside/main.cpp" "${pc_flags[@]}" "${static[@]}" \
    -o "$prefix/bin/outside-pc.exe"
"${emulator[@]}" "$prefix/bin/outside-pc.exe"

# 2. The CMake package; the program lands beside the DLL, where Windows finds it.
"$cmake" -S "$outside" -B "$work/outside-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DOstraMoCap_DIR="$prefix/lib/cmake/OstraMoCap" \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$prefix/bin" > "$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/outside-build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
"${emulator[@]}" "$prefix/bin/outside.exe"
