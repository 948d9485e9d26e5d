#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang's libFuzzer, with the address and
# undefined-behaviour sanitizers) in build-fuzz and runs them for as long as asked,
# each from its seeds and the inputs earlier runs kept in build-fuzz/corpus/NAME. An
# input that breaks a target is kept as build-fuzz/corpus/NAME-crash-* (or -timeout-,
# -leak-); `build-fuzz/bin/NAME FILE` runs it again. The whole output of each run is
# in build-fuzz/corpus/NAME.log; the summary (inputs, coverage) is printed.
# Usage: tools/fuzz.sh [--seconds N | --runs N] [--jobs J] [TARGET...]
#   (default: 600 seconds each, one process, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
limit=(-max_total_time=600)
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -*) echo "usage: tools/fuzz.sh [--seconds N | --runs N] [--jobs J] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
bash tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTF_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
seeds=build-fuzz/tests/fuzz/seeds
bash tests/fuzz/make-seeds.sh build-fuzz/bin "$seeds"
mkdir -p build-fuzz/corpus
failed=0
while read -r name seedFiles; do
  if [ ${#targets[@]} -gt 0 ] && [[ " ${targets[*]} " != *" $name "* ]]; then continue; fi
  options=("${limit[@]}")
  # Several processes share one corpus; each writes its own log (fuzz-N.log) beside it.
  [ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
  echo "== $name"
  # shellcheck disable=SC2086  # the seeds are words
  if (cd build-fuzz/corpus && bash ../../tests/fuzz/run-fuzz.sh "../bin/$name" "../../$seeds" "$name" $seedFiles \
        -- "${options[@]}" > "$name.log" 2>&1); then :; else failed=1; fi
  grep -hE '^#[0-9]+[[:space:]]+DONE|^Done|^stat::|SUMMARY|property broken|Test unit written' \
    "build-fuzz/corpus/$name.log" build-fuzz/corpus/fuzz-*.log 2>/dev/null || true
  rm -f build-fuzz/corpus/fuzz-*.log
done < build-fuzz/tests/fuzz/targets.txt
exit $failed
