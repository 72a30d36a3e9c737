#!/usr/bin/env bash
# The whole check on a fresh machine: installs what is missing, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, so the same build serves the fuzz
# targets), runs the whole suite, runs each fuzz target for a bounded time, then builds the
# threaded tests with ThreadSanitizer and runs them.
#
#   scripts/test-all.sh            everything
#   FUZZ_SECONDS=10 scripts/...    shorter fuzz runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}

source scripts/packages.sh
ensure_packages

echo "== format"
scripts/format.sh --check

export CC=clang CXX=clang++

echo "== sanitizer build (address, undefined) with fuzz targets and benchmarks"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTRA_SANITIZE=address,undefined -DOSTRA_FUZZ=ON -DOSTRA_BENCH=ON
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== suite"
ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error

echo "== fuzz targets (${fuzz_seconds}s each)"
shopt -s nullglob
for f in build-asan/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=$(mktemp -d)
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
    echo "-- $name"
    "$f" -max_total_time="$fuzz_seconds" -print_final_stats=1 -artifact_prefix="build-asan/$name-" \
        "$corpus" 2>&1 | tail -n 5
    rm -rf "$corpus"
done

echo "== thread sanitizer build of the threaded tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target threaded-tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt
ctest --test-dir build-tsan -j "$jobs" -L threads --output-on-failure --no-tests=ignore

bash scripts/test-windows.sh build-asan

echo "== all checks passed"
