#!/usr/bin/env bash
# Builds the save file reader's fuzzer with clang (libFuzzer with the address and undefined-behaviour
# sanitizers) into build/fuzz-serial and runs it for a fixed time, seeded with real save files written by the
# game and by Mono. Exits non-zero on a crash; the input that caused it is left in build/fuzz-serial/. The
# per-input time-out is far above any real input's cost (about 0.2 s at worst), so a loaded machine cannot
# reach it; the run itself is bounded by its total time.
#
#   scripts/fuzz-serial.sh [seconds]      (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
out="$root/build/fuzz-serial"
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/engine" -I"$root/game" \
  "$root/tests/game/state/fuzz/SaveFileFuzz.cpp" \
  "$root"/engine/serial/NrbfGraph.cpp "$root"/engine/serial/NrbfReader.cpp "$root"/engine/serial/NrbfWriter.cpp \
  "$root/game/state/GameData.cpp" "$root/game/state/GameDataFormat.cpp" \
  -o "$out/fuzz_save_file"

# The seeds are copied into a working corpus, which keeps what the fuzzer finds between runs.
cp "$root"/tests/game/state/fuzz/corpus/* "$out/corpus/"
echo "fuzzing the save file reader for ${seconds}s"
"$out/fuzz_save_file" -max_total_time="$seconds" -max_len=4096 -timeout=120 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
