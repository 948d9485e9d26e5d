#!/usr/bin/env bash
# Builds everything from nothing, normally and with the sanitizers, and runs every test
# in both builds; then the fuzz targets (clang's libFuzzer), each for a fixed number of
# inputs from a fixed seed (tools/fuzz.sh runs them for longer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# A compiler warning fails the build: the first build a user makes shows none.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTF_WERROR=ON
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTF_SANITIZE=ON -DTF_BENCH=OFF -DTF_WERROR=ON
cmake --build build-asan -j"$jobs"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTF_FUZZ=ON
cmake --build build-fuzz -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests, normal build"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
echo "== tests, sanitizer build"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
echo "== fuzz targets"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" --timeout 600
