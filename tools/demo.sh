#!/usr/bin/env bash
# Builds everything and opens TFD on the sample ledger in demo/. A demo ledger made
# before is kept, with whatever was posted to it; --fresh writes the sample anew.
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=no
case "${1:-}" in
  "") ;;
  --fresh) fresh=yes ;;
  *) echo "usage: bash tools/demo.sh [--fresh]" >&2; exit 2 ;;
esac
if [ "$fresh" = no ] && [ -f demo/SCR.TFD ] && [ -f demo/LEDGER.TFD ] && [ -f demo/INDEX.TFD ]; then
  echo "Keeping the demo ledger in demo/ with what was posted to it (bash tools/demo.sh --fresh makes a new one)."
else
  fresh=yes
  echo "Making a new demo ledger in demo/: the sample books of a small non-profit."
fi
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ "$fresh" = yes ]; then
  rm -rf demo
  mkdir -p demo
  build/bin/makeledger --sample demo
fi
cd demo
exec ../build/bin/tfd
