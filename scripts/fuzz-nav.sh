#!/usr/bin/env bash
# Builds the navigation mesh reader's fuzzer with clang (libFuzzer with the address and undefined-behaviour
# sanitizers) into build/fuzz-nav and runs it for a fixed time, seeded with meshes made by quiverstone-bake.
# Each input is read, checked, loaded into Detour and searched and walked. Exits non-zero on a crash or an
# input that runs past the time-out; the input is left in build/fuzz-nav/.
#
#   scripts/fuzz-nav.sh [seconds]      (default 20)
#
# Detour itself is Debian's build, not instrumented: the sanitizers watch our reader, and a read of Detour's
# outside what it was given shows as a crash only when it leaves mapped memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
out="$root/build/fuzz-nav"
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/engine" \
  "$root/tests/engine/nav/fuzz/NavMeshFuzz.cpp" \
  "$root/engine/nav/NavMeshFile.cpp" "$root/engine/platform/Folders.cpp" "$root/engine/core/Log.cpp" \
  -lDetourCrowd -lDetour \
  -o "$out/fuzz_nav_mesh"

# The seeds are copied into a working corpus, which keeps what the fuzzer finds between runs.
cp "$root"/tests/engine/nav/fuzz/corpus/* "$out/corpus/"
echo "fuzzing the navigation mesh reader for ${seconds}s"
# A whole mesh of max_len bytes is read, loaded and searched in well under a millisecond: the 120 s
# time-out is only reached by a hang.
"$out/fuzz_nav_mesh" -max_total_time="$seconds" -max_len=16384 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
