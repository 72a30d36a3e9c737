#!/usr/bin/env bash
# The whole check on a fresh machine: installs what is missing, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, so the same build serves the fuzz
# targets), runs the whole suite, runs each fuzz target for a bounded time, builds a GCC
# release (what a user of this system builds by default) and runs the suite there, then builds
# the threaded tests with ThreadSanitizer and runs them. Warnings are errors in every build.
#
#   scripts/test-all.sh            everything
#   FUZZ_SECONDS=10 scripts/...    shorter fuzz runs (a core's seconds per target)
#   FUZZ_TOTAL_SECONDS=120 ...     at most this long for all of them together
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_total=${FUZZ_TOTAL_SECONDS:-180}

source scripts/packages.sh
source scripts/stages.sh
stage "packages"
ensure_packages
# The GCC stage's compiler cache; without it the README's build compiles everything anew.
install_missing_packages ccache || echo "no ccache: the README's recipes build without a cache"

stage "format"
scripts/format.sh --check

export CC=clang CXX=clang++

stage "sanitizer build (address, undefined) with fuzz targets and benchmarks"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTRA_SANITIZE=address,undefined -DOSTRA_FUZZ=ON -DOSTRA_BENCH=ON -DOSTRA_WERROR=ON
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage "suite"
beating ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error

# The fuzz targets run side by side, each for the time that gives it FUZZ_SECONDS of a core
# (more targets than cores share them), bounded by FUZZ_TOTAL_SECONDS of the stage's time.
shopt -s nullglob
fuzzers=()
for f in build-asan/fuzz/fuzz_*; do
    [ -x "$f" ] && fuzzers+=("$f")
done
fuzz_wall=$(((fuzz_seconds * ${#fuzzers[@]} + jobs - 1) / jobs))
[ "$fuzz_wall" -ge "$fuzz_seconds" ] || fuzz_wall=$fuzz_seconds
[ "$fuzz_wall" -le "$fuzz_total" ] || fuzz_wall=$fuzz_total
stage "fuzz targets (${#fuzzers[@]} side by side for ${fuzz_wall}s on $jobs cores)"
fuzz_work=$(mktemp -d)
run_fuzzer() {
    local f=$1 name corpus seeds max_len largest
    name=$(basename "$f")
    corpus=$fuzz_work/$name
    mkdir "$corpus"
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
    # Inputs as long as two chunks of the largest payload a datagram announces (65535 bytes
    # each, tests/client/FuzzInput.h), and never shorter than the largest seed: libFuzzer's
    # default (4096 bytes) would never try a full-size frame.
    max_len=$((2 * (5 + 65535)))
    largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
    [ -n "$largest" ] && [ "$largest" -ge "$max_len" ] && max_len=$((largest + 1))
    echo "-- $name (inputs up to $max_len bytes)" > "$fuzz_work/$name.log"
    "$f" -max_total_time="$fuzz_wall" -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="build-asan/$name-" "$corpus" >> "$fuzz_work/$name.log" 2>&1
}
run_fuzzers() {
    local f pids=() status=0 i
    for f in "${fuzzers[@]}"; do
        run_fuzzer "$f" &
        pids+=($!)
    done
    for i in "${!fuzzers[@]}"; do
        wait "${pids[$i]}" && continue
        status=1
        echo "!! $(basename "${fuzzers[$i]}") failed:"
        tail -n 60 "$fuzz_work/$(basename "${fuzzers[$i]}").log"
    done
    for f in "${fuzzers[@]}"; do
        sed -n 1p "$fuzz_work/$(basename "$f").log"
        tail -n +2 "$fuzz_work/$(basename "$f").log" | tail -n 5
    done
    return "$status"
}
beating run_fuzzers
rm -rf "$fuzz_work"

# The compiler cache of the GCC build (see below): its own, in the build folder.
gcc_cache() {
    export CCACHE_DIR=$root/build-gcc/ccache CCACHE_BASEDIR=$root CCACHE_IGNOREOPTIONS=-Werror
}

stage "GCC release build and the suite"
(
    unset ASAN_OPTIONS UBSAN_OPTIONS
    # The README's recipes (the test labelled readme) build the whole tree once more in a clean
    # clone, as a user does. A compiler cache lends them this build's objects: in folders under
    # the same base (the suite's temporary files go below this tree), with the compiler by the
    # name the README's build finds (the system's cc and c++, when they are GCC's), the same
    # sources compile to the same objects; -Werror changes no object. While the suite runs the
    # cache is only read, so that it holds nothing but what compiled free of warnings.
    cc=gcc cxx=g++
    if [ "$(readlink -f "$(command -v cc)")" = "$(readlink -f "$(command -v gcc)")" ] &&
        [ "$(readlink -f "$(command -v c++)")" = "$(readlink -f "$(command -v g++)")" ]; then
        cc=cc cxx=c++
    fi
    gcc_cache
    if command -v ccache > /dev/null; then
        export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
    CC=$cc CXX=$cxx cmake -S . -B build-gcc -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_WERROR=ON \
        -DOSTRA_BLENDER_TESTS=OFF
    cmake --build build-gcc -j "$jobs"
    export CCACHE_READONLY=1 TMPDIR=$root/build-gcc/tmp
    mkdir -p "$TMPDIR"
    beating ctest --test-dir build-gcc -j "$jobs" --output-on-failure --no-tests=error
)

stage "Blender: the add-on and exported takes in Blender"
(
    unset ASAN_OPTIONS UBSAN_OPTIONS
    ensure_blender_packages
    gcc_cache
    # The GCC release build again, with Blender's tests registered: the option adds tests
    # only, so no source compiles anew.
    cmake -S . -B build-gcc -DOSTRA_BLENDER_TESTS=ON
    cmake --build build-gcc -j "$jobs" --target OstraMoCap pallux-sim pallux-listen \
        pallux-take blender-addon
    beating ctest --test-dir build-gcc -j "$jobs" -L blender --output-on-failure \
        --no-tests=error
    mkdir -p demo-out && cp build-gcc/demo-out/blender-walk.png demo-out/
)

stage "thread sanitizer build of the threaded tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=thread \
    -DOSTRA_WERROR=ON
cmake --build build-tsan -j "$jobs" --target threaded-tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt
beating ctest --test-dir build-tsan -j "$jobs" -L threads --output-on-failure --no-tests=ignore

stage "Windows"
bash scripts/test-windows.sh build-asan

end_stage
echo "== all checks passed"
