#!/usr/bin/env bash
# outside_client_test.sh BUILD_DIR SOURCE_DIR CXX "EXTRA_FLAGS" CMAKE SIM
# Installs the module into a fresh prefix, builds outside_client.cpp with pkg-config alone, and
# runs it against pallux-sim on free ports, multicast and unicast.
set -euo pipefail
build=$1 source=$2 cxx=$3 flags=$4 cmake=$5 sim=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-outside.XXXXXX")
source "$(dirname "$0")/../net/sim_ports.sh"
trap 'stop_sim; rm -rf "$work"' EXIT
prefix=$work/prefix
# A cross build runs its programs through an emulator (OSTRA_EMULATOR), and a Windows program
# finds the module's DLL beside itself.
read -r -a run <<< "${OSTRA_EMULATOR:-}"
client=$work/outside_client
[ ${#run[@]} -eq 0 ] || client=$prefix/bin/outside_client.exe
"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset PKG_CONFIG_LIBDIR CPATH CPLUS_INCLUDE_PATH LIBRARY_PATH LD_LIBRARY_PATH
read -r -a pc_flags <<< "$(pkg-config --cflags --libs ostramocap)"
read -r -a extra <<< "$flags"
"$cxx" -std=c++17 -Wall -Wextra ${OSTRA_WERROR:+-Werror} "${extra[@]}" "$source/outside_client.cpp" \
    "${pc_flags[@]}" -pthread -o "$client"

for mode in 0 1; do
    unicast=()
    [ "$mode" = 1 ] && unicast=(--unicast)
    start_sim "$work/sim-$mode.log" "$sim" --duration 20 --rate 200 --quiet "${unicast[@]}"
    "${run[@]}" "$client" "$mode" "$cp" "$dp" "$sim_group"
    stop_sim
done
