#!/usr/bin/env bash
# Builds the fuzzers of the content bundle reader and of the content list parser with clang (libFuzzer with the
# address and undefined-behaviour sanitizers) into build/fuzz-content and runs each for a fixed time, seeded
# with the shipped bundles and lists. Exits non-zero on a crash; the input that caused it is left in
# build/fuzz-content/.
#
#   scripts/fuzz-content.sh [seconds per fuzzer]      (default 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
out="$root/build/fuzz-content"
mkdir -p "$out/bundle-corpus" "$out/list-corpus"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

clang++ "${flags[@]}" -I"$root/engine" "$root/tests/engine/assets/fuzz/BundleFuzz.cpp" \
  "$root/engine/assets/BundleFile.cpp" "$root/engine/assets/Sha256.cpp" \
  $(pkg-config --cflags --libs libzip libcrypto) -o "$out/fuzz_bundle"
clang++ "${flags[@]}" -I"$root/game" "$root/tests/game/content/fuzz/ContentListFuzz.cpp" \
  "$root/game/content/ContentList.cpp" -o "$out/fuzz_content_list"

# The seeds are copied into working corpora, which keep what the fuzzers find between runs.
cp "$root"/tests/engine/assets/fuzz/corpus/* "$out/bundle-corpus/"
cp "$root"/tests/game/content/fuzz/corpus/* "$out/list-corpus/"
echo "fuzzing the bundle reader for ${seconds}s"
"$out/fuzz_bundle" -max_total_time="$seconds" -max_len=16384 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/bundle-" "$out/bundle-corpus"
echo "fuzzing the content list parser for ${seconds}s"
"$out/fuzz_content_list" -max_total_time="$seconds" -max_len=4096 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/list-" "$out/list-corpus"
