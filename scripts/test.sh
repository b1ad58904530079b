#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build and once under the
# address and undefined-behaviour sanitizers. QS_SKIP_SANITIZE=1 runs the normal build only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test
jobs=$(nproc)
types=(RelWithDebInfo)
[ "${QS_SKIP_SANITIZE:-0}" = 1 ] || types+=(Sanitize)
for type in "${types[@]}"; do
  echo "== build and test: $type"
  # The benchmarks are built (and so kept compiling) once, in the normal build; the sanitizer build runs none.
  bench=ON
  [ "$type" = Sanitize ] && bench=OFF
  QS_BENCH=$bench "$root/scripts/build.sh" "$type"
  (cd "$root/build/$type" && ctest --output-on-failure -j "$jobs")
done
# Further checks that other parts of the project add (a fuzzing run, peer checks); each runs from the root.
for extra in "$root"/scripts/ci-extra.d/*; do
  [ -x "$extra" ] || continue
  echo "== $(basename "$extra")"
  (cd "$root" && "$extra")
done
echo "== every test passed"
