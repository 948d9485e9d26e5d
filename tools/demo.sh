#!/usr/bin/env bash
# Builds everything, writes the sample ledger into a fresh demo/ folder and opens TFD on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
rm -rf demo
mkdir -p demo
if [ -x build/bin/makeledger ]; then
  build/bin/makeledger --sample demo
fi
cd demo
exec ../build/bin/tfd
