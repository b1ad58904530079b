#!/usr/bin/env bash
# Builds the gun catalogue reader's fuzzer with clang (libFuzzer with the address and undefined-behaviour
# sanitizers) into build/fuzz-catalogue and runs it for a fixed time, seeded with the shipped catalogue and a
# few damaged ones. Exits non-zero on a crash; the input that caused it is left in build/fuzz-catalogue/.
#
#   scripts/fuzz-catalogue.sh [seconds]      (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
out="$root/build/fuzz-catalogue"
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/engine" -I"$root/game" \
  "$root/tests/game/shop/fuzz/CatalogueFuzz.cpp" "$root/game/shop/Cars.cpp" "$root/engine/data/DataError.cpp" \
  -o "$out/fuzz_catalogue"

# The seeds are copied into a working corpus, which keeps what the fuzzer finds between runs.
cp "$root"/tests/game/shop/fuzz/corpus/* "$root/data/liveops/game/creature.json" "$out/corpus/"
echo "fuzzing the gun catalogue reader for ${seconds}s"
# A catalogue reads in well under a millisecond; the per-input time-out is far beyond what a loaded machine
# needs, so only a real hang trips it.
"$out/fuzz_catalogue" -max_total_time="$seconds" -max_len=16384 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
