#!/usr/bin/env bash
# Builds the release build and runs every benchmark of bench/ (or those whose binary name matches $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test
"$root/scripts/build.sh" Release >/dev/null
for bin in $(find "$root/build/Release/bench" -type f -executable -name 'bench_*' | sort); do
  [ -z "${1:-}" ] || [[ "$(basename "$bin")" == *"$1"* ]] || continue
  echo "== $(basename "$bin")"
  "$bin" --benchmark_min_time=0.2
done
