#!/usr/bin/env bash
# The main job on its built-in default, on a fresh machine: installs what is missing, builds
# ostra-host and the module in build/ (a release build, made here unless it exists; the
# README's other recipes build the rest there), and runs `ostra-host demo`, which streams from
# a simulated capture server on 127.0.0.1, records keys onto a Biped and leaves pictures of it
# in demo-out/.
#
#   scripts/demo.sh                       the demo as it is
#   scripts/demo.sh --out DIR --record-frames 100 --preview-ms 500
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

source scripts/packages.sh
ensure_packages

source scripts/build-folder.sh
configure_build build
cmake --build build -j "$jobs" --target ostra-host
exec build/ostra-host demo "$@"
