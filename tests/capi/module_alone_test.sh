#!/usr/bin/env bash
# module_alone_test.sh BUILD_DIR LOADER CMAKE SIM MODULE_NAME
# The module with nothing beside it: installs the build into a fresh prefix, copies the module
# alone into a folder of its own and the loader program into another, and runs the loader
# (capi_loader.c: dlopen or LoadLibrary by path) against pallux-sim on free ports, multicast
# from Halden and unicast from Ostra. A cross build runs its programs through OSTRA_EMULATOR.
set -euo pipefail
build=$1 loader=$2 cmake=$3 sim=$4 module_name=$5

source "$(dirname "$0")/capi_start.sh"
capi_start alone "$build" "$cmake"
mkdir -p "$work/alone" "$work/program"
installed=$(find "$prefix" -name "$module_name" -type f | head -n1)
[ -n "$installed" ] || { echo "the prefix holds no $module_name"; exit 1; }
cp "$installed" "$work/alone/"
cp "$loader" "$work/program/"
program=$work/program/$(basename "$loader")
module=$work/alone/$module_name
if [ ${#run[@]} -gt 0 ]; then
    module="Z:${module//\//\\}"  # the path as the Windows program sees it
fi
echo "the module's folder: $(ls "$work/alone")"

stream_each "$program" "$module"
