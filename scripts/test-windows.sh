#!/usr/bin/env bash
# The Windows check: installs the cross compilers, Wine and Xvfb when missing, cross-builds the
# module, the programs and the test suites for 32-bit Windows, runs the suites under Wine (in a
# private prefix under the build folder, on a virtual X display of its own, so that windows are
# really made and drawn), then the stream between the two platforms and the panel on both. The
# suites include the outside programs: the C++ client and the C programs on the C interface
# (tests/capi), built against the installed DLL (by MinGW, and by clang and lld-link for the
# MSVC target) or loading it alone by path, and run against the Windows simulator. Then the
# same tree for 64-bit Windows (the width of the programs that use the client there), whose
# suites of the client, the helpers and the C interface run under 64-bit Wine; the test
# programs of the suites that run on the 32-bit build alone (plug-in, host, retargeting) are
# not built there.
#
#   scripts/test-windows.sh [LINUX_BUILD]
#
# LINUX_BUILD is a native build with pallux-sim, pallux-listen, ostra-host and the module for
# the cross-platform checks (scripts/test-all.sh passes its sanitizer build); without one, a
# small one is made.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build-win32
prefix=$PWD/$build/wineprefix
build64=build-win64
prefix64=$PWD/$build64/wineprefix
work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT

source scripts/packages.sh
source scripts/stages.sh
ensure_packages
ensure_windows_packages

# cross_build BUILD TOOLCHAIN [CMAKE ARGUMENTS...]: a release build, without the debug
# information that takes a third of the cross build's time; warnings are errors, as in every
# build of the project's checks.
cross_build() {
    local dir=$1 toolchain=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$toolchain" "$@" > "$work/configure-$dir.log" ||
        { cat "$work/configure-$dir.log"; exit 1; }
    cmake --build "$dir" -j "$jobs"
}

echo "== cross build for 32-bit Windows"
start=$SECONDS
cross_build "$build" mingw-i686.cmake
echo "-- cross build: $((SECONDS - start)) s"

linux=${1:-}
if [ -z "$linux" ]; then
    echo "== native simulator and listener for the cross-platform check"
    linux=build-native-tools
    cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        > "$work/native.log" || { cat "$work/native.log"; exit 1; }
    cmake --build "$linux" -j "$jobs" --target pallux-sim pallux-listen ostra-host OstraMoCap
fi

echo "== Wine on a virtual display"
start=$SECONDS
# Xvfb picks a free display itself and tells its number once it is ready.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
trap 'scripts/wine-run.sh "$prefix" --stop; scripts/wine-run.sh "$prefix64" --stop 2>/dev/null;
      kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export OSTRA_WINE_DISPLAY=:$(head -n1 "$work/display")
beating scripts/wine-run.sh "$prefix" --start
echo "-- prefix ready: $((SECONDS - start)) s"

# run_suites BUILD [CTEST ARGUMENTS...]: the suites of a Windows build under Wine.
run_suites() {
    local dir=$1
    shift
    if ! beating_to "$dir/ctest.log" ctest --test-dir "$dir" -j "$jobs" --no-tests=error \
        --output-on-failure "$@"; then
        # A Windows program can fail for reasons of Wine's own (one that crashes or hangs on
        # its way out after its tests passed): failed tests get one more run. What they
        # printed the first time is shown all the same, so that a fault of ours does not pass
        # unseen.
        grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|SEGFAULT|Timeout|Exception|Child aborted)' \
            "$dir/ctest.log" || true
        grep -E -A 40 '\*\*\*(Failed|Exception|Timeout)' "$dir/ctest.log" | head -n 400 || true
        echo "-- running the failed tests once more"
        ctest --test-dir "$dir" --rerun-failed --output-on-failure --no-tests=error
    fi
    grep -E 'tests passed|Total Test time' "$dir/ctest.log"
}

echo "== suites under Wine"
start=$SECONDS
run_suites "$build"
echo "-- suites: $((SECONDS - start)) s"

echo "== the stream across the platforms"
start=$SECONDS
scripts/windows-cross-check.sh "$linux" "$build"
echo "-- cross check: $((SECONDS - start)) s"

echo "== the panel on both platforms"
start=$SECONDS
scripts/windows-panel-check.sh "$linux" "$build"
echo "-- panel check: $((SECONDS - start)) s"

echo "== cross build for 64-bit Windows"
start=$SECONDS
stage64=$SECONDS
# The whole tree but the test programs of the suites that run on the 32-bit build only.
cross_build "$build64" mingw-x86_64.cmake -DOSTRA_TEST_LABELS="client;helpers"
echo "-- cross build: $((SECONDS - start)) s"

echo "== suites under 64-bit Wine"
start=$SECONDS
beating scripts/wine-run.sh "$prefix64" --start
# What 64-bit programs use: the client with its C interface and the helpers (their labels take
# in the platform layer, the simulator, pallux-listen and the take file), and the layering. The
# plug-in and its panel are the 32-bit host's: their suites ran above, on the same sources.
# 64-bit Wine hands a SIGINT on to no program (32-bit Wine does), so the listener's test
# leaves out its interrupted case here.
OSTRA_NO_INTERRUPT="64-bit Wine delivers no SIGINT" run_suites "$build64" -L 'client|helpers|layers'
scripts/wine-run.sh "$prefix64" --stop
echo "-- suites: $((SECONDS - start)) s"
echo "-- 64-bit stage: $((SECONDS - stage64)) s"

echo "== Windows checks passed"
