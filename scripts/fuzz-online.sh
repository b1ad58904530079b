#!/usr/bin/env bash
# Builds the fuzzers of the online services' readers (the configuration answer and the ad-availability
# probe's answer) with clang (libFuzzer with the address and undefined-behaviour sanitizers) into
# build/fuzz-online and runs each for a fixed time, seeded with answers the live-ops server gives and with
# broken ones. Exits non-zero on a crash; the input that caused it is left in build/fuzz-online/.
#
#   scripts/fuzz-online.sh [seconds per reader]      (default 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
out="$root/build/fuzz-online"
fuzz="$root/tests/game/online/fuzz"
mkdir -p "$out"

build() { # name, source
  clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/engine" -I"$root/game" \
    "$fuzz/$2" "$root/game/online/OnlineJson.cpp" "$root/game/online/AppDataAnswer.cpp" \
    "$root/game/online/ProbeAnswer.cpp" -o "$out/$1"
}
build fuzz_config_answer ConfigAnswerFuzz.cpp
build fuzz_probe_answer ProbeAnswerFuzz.cpp

# Each reader gets a working corpus of its own, which keeps what the fuzzer finds between runs. The per-input
# time-out is far above what any input takes, so a busy machine cannot trip it; only a real hang does.
for reader in config probe; do
  mkdir -p "$out/$reader-corpus"
  cp "$fuzz/$reader-corpus/"* "$out/$reader-corpus/"
  echo "fuzzing the $reader answer reader for ${seconds}s"
  "$out/fuzz_${reader}_answer" -max_total_time="$seconds" -max_len=8192 -timeout=120 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$reader-" "$out/$reader-corpus"
done
