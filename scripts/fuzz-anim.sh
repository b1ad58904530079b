#!/usr/bin/env bash
# Builds the skinned model reader's fuzzer with clang (libFuzzer with the address and undefined-behaviour
# sanitizers) into build/fuzz-anim and runs it for a fixed time, seeded with the committed characters. Exits
# non-zero on a crash; the input that caused it is left in build/fuzz-anim/.
#
#   scripts/fuzz-anim.sh [seconds]      (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
out="$root/build/fuzz-anim"
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/engine" \
  "$root/tests/engine/anim/fuzz/SkinnedModelFuzz.cpp" \
  "$root/engine/anim/SkinnedModelLoader.cpp" "$root/engine/anim/Skeleton.cpp" "$root/engine/render/GltfFile.cpp" \
  "$root/engine/render/Mat4.cpp" "$root/engine/core/Math.cpp" \
  -ltinygltf -o "$out/fuzz_skinned_model"

cp "$root"/data/meshes/characters/*.glb "$out/corpus/"
echo "fuzzing the skinned model reader for ${seconds}s"
"$out/fuzz_skinned_model" -max_total_time="$seconds" -max_len=131072 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
