#!/usr/bin/env bash
# The whole check on a fresh machine: installs what is missing, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, so the same build serves the fuzz
# targets), runs the whole suite, runs each fuzz target for a bounded time, builds a GCC
# release (what a user of this system builds by default) and runs the suite there, then builds
# the threaded tests with ThreadSanitizer and runs them. Warnings are errors in every build.
#
#   scripts/test-all.sh            everything
#   FUZZ_SECONDS=10 scripts/...    shorter fuzz runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}

source scripts/packages.sh
source scripts/stages.sh
stage "packages"
ensure_packages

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

stage "fuzz targets (${fuzz_seconds}s each)"
shopt -s nullglob
for f in build-asan/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=$(mktemp -d)
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
    # Inputs as long as two chunks of the largest payload a datagram announces (65535 bytes
    # each, tests/client/FuzzInput.h), and never shorter than the largest seed: libFuzzer's
    # default (4096 bytes) would never try a full-size frame.
    max_len=$((2 * (5 + 65535)))
    largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
    [ -n "$largest" ] && [ "$largest" -ge "$max_len" ] && max_len=$((largest + 1))
    echo "-- $name (inputs up to $max_len bytes)"
    beating bash -o pipefail -c '"$@" 2>&1 | tail -n 5' fuzz "$f" \
        -max_total_time="$fuzz_seconds" -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="build-asan/$name-" "$corpus"
    rm -rf "$corpus"
done

stage "GCC release build and the suite"
(
    unset ASAN_OPTIONS UBSAN_OPTIONS
    CC=gcc CXX=g++ cmake -S . -B build-gcc -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_WERROR=ON
    cmake --build build-gcc -j "$jobs"
    beating ctest --test-dir build-gcc -j "$jobs" --output-on-failure --no-tests=error
)

stage "Blender: the add-on and exported takes in Blender"
(
    unset ASAN_OPTIONS UBSAN_OPTIONS
    ensure_blender_packages
    CC=gcc CXX=g++ cmake -S . -B build-blender -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DOSTRA_WERROR=ON -DOSTRA_BLENDER_TESTS=ON
    cmake --build build-blender -j "$jobs" --target OstraMoCap pallux-sim pallux-listen \
        pallux-take blender-addon
    beating ctest --test-dir build-blender -j "$jobs" -L blender --output-on-failure \
        --no-tests=error
    mkdir -p demo-out && cp build-blender/demo-out/blender-walk.png demo-out/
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
