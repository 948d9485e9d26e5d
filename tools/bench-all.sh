#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs every one in bench/, then prints one table:
# each benchmark with its ratios against the floors measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
command -v python3 >/dev/null || { apt-get update -qq && apt-get install -y -qq python3; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTF_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
out=$(mktemp -d)
for source in bench/*.cpp; do
  name=$(basename "$source" .cpp)
  echo "== $name" >&2
  build-bench/bin/"$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json >&2
done
python3 - "$out"/*.json <<'PY'
import json, sys
rows = []
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
for path in sys.argv[1:]:
    program = path.rsplit("/", 1)[-1][:-5]
    for b in json.load(open(path))["benchmarks"]:
        counters = {k: v for k, v in b.items() if k not in skip and isinstance(v, (int, float))}
        shown = "  ".join(f"{k}={v:.3g}" for k, v in sorted(counters.items()))
        rows.append((program, b["name"], shown + ("  [" + b["label"] + "]" if b.get("label") else "")))
width = max(len(r[1]) for r in rows)
print()
print(f"{'program':<16}{'benchmark':<{width + 2}}ratios and counts (ratio = time over the floor of the same run)")
for program, name, shown in rows:
    print(f"{program:<16}{name:<{width + 2}}{shown}")
PY
rm -rf "$out"
