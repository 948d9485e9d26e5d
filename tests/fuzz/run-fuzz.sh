#!/usr/bin/env bash
# Runs one fuzz target on its seeds. A seed is a file below SEEDS_DIR; A+B bundles
# several files into one input as the target splits it (fuzz_machine.h: each but the
# last after its length in four bytes, little-endian). New inputs are kept in CORPUS
# (emptied first with --fresh, so that a run with a fixed -seed repeats itself); an input
# that breaks the target is kept beside it as crash-*, leak-* or timeout-*.
# Usage: run-fuzz.sh [--fresh] TARGET SEEDS_DIR CORPUS SEED... -- LIBFUZZER_OPTION...
set -euo pipefail
fresh=false
if [ "$1" = --fresh ]; then fresh=true; shift; fi
target=$1 seeds=$2 corpus=$3
shift 3
entries=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do entries+=("$1"); shift; done
[ $# -gt 0 ] && shift

length_bytes() {  # a length as four bytes, little-endian
  local n=$1 octal=''
  for _ in 1 2 3 4; do octal+=$(printf '\\%03o' $((n % 256))); n=$((n / 256)); done
  printf "$octal"
}

$fresh && rm -rf "$corpus"
mkdir -p "$corpus" "$corpus.seeds"
rm -f "$corpus.seeds"/*
i=0
for entry in "${entries[@]}"; do
  IFS=+ read -r -a parts <<< "$entry"
  out="$corpus.seeds/seed$((i += 1))"
  : > "$out"
  for ((p = 0; p < ${#parts[@]}; p++)); do
    file="$seeds/${parts[p]}"
    [ -f "$file" ] || { echo "run-fuzz.sh: no seed $file" >&2; exit 2; }
    if ((p + 1 < ${#parts[@]})); then length_bytes "$(stat -c %s "$file")" >> "$out"; fi
    cat "$file" >> "$out"
  done
done
exec "$target" -artifact_prefix="$corpus/../$(basename "$target")-" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "$corpus" "$corpus.seeds"
