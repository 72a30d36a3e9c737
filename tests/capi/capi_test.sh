#!/usr/bin/env bash
# capi_test.sh BUILD_DIR SOURCE_DIR CC "FLAGS" "LINK_FLAGS" CMAKE SIM [TOOLCHAIN_FILE]
# Installs the module into a fresh prefix; checks that it exports the C functions under their
# plain names; builds capi_client.c as C99 with pkg-config alone and with the CMake package;
# runs the first against pallux-sim on free ports in both modes, with both server types, the
# second once. A cross build runs its programs through OSTRA_EMULATOR.
set -euo pipefail
build=$1 source=$2 cc=$3 flags=$4 link_flags=$5 cmake=$6 sim=$7 toolchain=${8:-}

source "$(dirname "$0")/capi_start.sh"
capi_start capi "$build" "$cmake"

functions=(Create Destroy Initialize LocalAddress Uninitialize SetMulticastAddress
           SetDataCallback SetRawCallback GetServerDescription GetDataDescriptions GetLastFrameOfData
           SendMessageAndWait SetMessageCallback SetVerbosityLevel Version TimecodeStringify
           GetRotationSense SetLengthUnit)
if [ ${#run[@]} -eq 0 ]; then
    client=$work/capi_client
    nm -D --defined-only "$prefix/lib/libOstraMoCap.so" | awk '{print $3}' > "$work/exports.txt"
    math=(-lm)
else
    # Windows: the program lands beside the DLL, where Windows finds it.
    client=$prefix/bin/capi_client.exe
    "${cc%-gcc*}-objdump" -p "$prefix/bin/OstraMoCap.dlu" |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' > "$work/exports.txt"
    math=()
fi
for f in "${functions[@]}"; do
    grep -qx "PalluxClient_$f" "$work/exports.txt" ||
        { echo "PalluxClient_$f is not exported under its plain name"; exit 1; }
done

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset PKG_CONFIG_LIBDIR CPATH C_INCLUDE_PATH LIBRARY_PATH LD_LIBRARY_PATH
read -r -a pc_flags <<< "$(pkg-config --cflags --libs ostramocap)"
read -r -a extra <<< "$flags $link_flags"
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic "${extra[@]}" "$source/capi_client.c" \
    "${pc_flags[@]}" "${math[@]}" -o "$client"

# The same program through the CMake package, as a C-only project.
cmake_args=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix")
[ -z "$toolchain" ] ||
    cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOstraMoCap_DIR="$prefix/lib/cmake/OstraMoCap"
                -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$prefix/bin/cmake")
CFLAGS="$flags" LDFLAGS="$flags $link_flags" "$cmake" -S "$source/outside" -B "$work/outside-build" \
    "${cmake_args[@]}" > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/outside-build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
cmake_client=$work/outside-build/capi_client
if [ -n "$toolchain" ]; then
    cmake_client=$prefix/bin/capi_client_cmake.exe
    mv "$prefix/bin/cmake/capi_client.exe" "$cmake_client"
fi

# MODE APP [CLIENT]: one run against a fresh simulator.
runs=0
stream() {
    local mode=$1 app=$2 program=${3:-$client} unicast=()
    [ "$mode" = 1 ] && unicast=(--unicast)
    start_sim "$work/sim-$((++runs)).log" "$sim" --duration 20 --rate 200 --quiet --app "$app" \
        "${unicast[@]}"
    "${run[@]}" "$program" "$mode" "$cp" "$dp" "$sim_group"
    stop_sim
}

if [ ${#run[@]} -eq 0 ]; then
    stream 0 halden
    stream 1 halden
    stream 0 ostra
    stream 1 ostra
else
    stream 0 halden
    stream 1 ostra
fi
stream 1 halden "$cmake_client"
