#!/usr/bin/env bash
# Builds the project's libFuzzer targets with clang (address and undefined-behaviour sanitizers) into
# build/fuzz/TARGET/ and runs each for a fixed time on a working corpus of its own, seeded with committed inputs
# and kept between runs. Exits non-zero on a crash, a leak or an input that runs past the per-input time-out;
# the input is left in build/fuzz/TARGET/. The time-out (120 s) is far above what any input takes, even on a
# loaded machine, so only a real hang trips it.
#
#   scripts/fuzz.sh [--seconds N] [TARGET...]   the targets named, else every one; each runs for its own time in
#                                               the table below (CI's), or N seconds
#   scripts/fuzz.sh --list                      the targets and their times
#
# The targets build in parallel (up to 8 at once), then run one after another. Needs clang and its libFuzzer
# runtime (clang and libclang-rt-14-dev of scripts/packages-test.txt: scripts/install-deps.sh --test).
#
# Detour (nav-mesh) is Debian's build, not instrumented: the sanitizers watch our reader, and a read of
# Detour's outside what it was given shows as a crash only when it leaves mapped memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# One line per target: name | seconds | largest input | the target's source, the sources it needs, libraries
# (-lNAME, or pkg:NAME for pkg-config) | seeds (paths of the repository; globs allowed).
targets=$(grep -v '^#' <<'EOF'
# name          | s  | max_len | sources and libraries                                                       | seeds
skinned-model   | 20 | 131072  | tests/engine/anim/fuzz/SkinnedModelFuzz.cpp engine/anim/SkinnedModelLoader.cpp engine/anim/Skeleton.cpp engine/mesh/GltfFile.cpp engine/mesh/Mat4.cpp engine/core/Math.cpp -ltinygltf | data/meshes/characters/*.glb
catalogue       | 20 | 16384   | tests/game/shop/fuzz/CatalogueFuzz.cpp game/shop/Cars.cpp engine/data/DataError.cpp | tests/game/shop/fuzz/corpus/* data/liveops/game/creature.json
bundle          | 15 | 16384   | tests/engine/assets/fuzz/BundleFuzz.cpp engine/assets/BundleFile.cpp engine/assets/Sha256.cpp pkg:libzip pkg:libcrypto | tests/engine/assets/fuzz/corpus/*
content-list    | 15 | 4096    | tests/game/content/fuzz/ContentListFuzz.cpp game/content/ContentList.cpp | tests/game/content/fuzz/corpus/*
nav-mesh        | 20 | 16384   | tests/engine/nav/fuzz/NavMeshFuzz.cpp engine/nav/NavMeshFile.cpp engine/platform/Folders.cpp engine/core/Log.cpp -lDetourCrowd -lDetour | tests/engine/nav/fuzz/corpus/*
config-answer   | 15 | 8192    | tests/game/online/fuzz/ConfigAnswerFuzz.cpp game/online/OnlineJson.cpp game/online/AppDataAnswer.cpp game/online/ProbeAnswer.cpp | tests/game/online/fuzz/config-corpus/*
probe-answer    | 15 | 8192    | tests/game/online/fuzz/ProbeAnswerFuzz.cpp game/online/OnlineJson.cpp game/online/AppDataAnswer.cpp game/online/ProbeAnswer.cpp | tests/game/online/fuzz/probe-corpus/*
save-file       | 30 | 4096    | tests/game/state/fuzz/SaveFileFuzz.cpp engine/serial/NrbfGraph.cpp engine/serial/NrbfReader.cpp engine/serial/NrbfWriter.cpp game/state/GameData.cpp game/state/GameDataFormat.cpp | tests/game/state/fuzz/corpus/*
replay          | 20 | 65536   | tests/engine/replay/fuzz/ReplayFuzz.cpp engine/replay/ReplayFile.cpp engine/render/InputState.cpp -lz | tests/engine/replay/fuzz/corpus/*
EOF
)
field() { # line, field number: the field without surrounding blanks
  cut -d'|' -f"$2" <<<"$1" | xargs
}
line_of() {
  grep -E "^$1 +\|" <<<"$targets" || true
}

seconds=""
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --list) cut -d'|' -f1,2 <<<"$targets" | awk '{print $1 " (" $3 " s)"}'; exit 0 ;;
    --seconds)
      [[ "${2:-}" =~ ^[1-9][0-9]{0,5}$ ]] || { echo "fuzz: --seconds: expected a whole number of seconds" >&2; exit 2; }
      seconds=$2; shift ;;
    -*) echo "fuzz: unknown option $1 (--seconds N, --list)" >&2; exit 2 ;;
    *) [ -n "$(line_of "$1")" ] || { echo "fuzz: unknown target $1 (--list shows them)" >&2; exit 2; }
       wanted+=("$1") ;;
  esac
  shift
done
[ ${#wanted[@]} -gt 0 ] || mapfile -t wanted < <(cut -d'|' -f1 <<<"$targets" | xargs -n1)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing: run scripts/install-deps.sh --test" >&2
  exit 1
fi

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/engine" -I"$root/game")

build() { # target: compiles build/fuzz/TARGET/fuzz, its messages in build.log there
  local name=$1 out="$root/build/fuzz/$1" args=() words
  read -ra words <<<"$(field "$(line_of "$name")" 4)"
  for word in "${words[@]}"; do
    case "$word" in
      pkg:*) read -ra more <<<"$(pkg-config --cflags --libs "${word#pkg:}")"; args+=("${more[@]}") ;;
      -*) args+=("$word") ;;
      *) args+=("$root/$word") ;;
    esac
  done
  mkdir -p "$out"
  clang++ "${flags[@]}" "${args[@]}" -o "$out/fuzz" >"$out/build.log" 2>&1
}

# Build every wanted target, a few at a time; each that fails leaves its name in build/fuzz/failed.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
mkdir -p "$root/build/fuzz"
rm -f "$root/build/fuzz/failed"
for name in "${wanted[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "building the $name fuzzer"
  (build "$name" || echo "$name" >>"$root/build/fuzz/failed") &
done
wait
if [ -s "$root/build/fuzz/failed" ]; then
  while read -r name; do
    echo "fuzz: the $name fuzzer does not build:" >&2
    cat "$root/build/fuzz/$name/build.log" >&2
  done <"$root/build/fuzz/failed"
  exit 1
fi

for name in "${wanted[@]}"; do
  line=$(line_of "$name")
  out="$root/build/fuzz/$name"
  mkdir -p "$out/corpus"
  read -ra seeds <<<"$(field "$line" 5)"
  for seed in "${seeds[@]}"; do
    for file in "$root"/$seed; do cp "$file" "$out/corpus/"; done
  done
  time=${seconds:-$(field "$line" 2)}
  echo "fuzzing $name for ${time}s"
  "$out/fuzz" -max_total_time="$time" -max_len="$(field "$line" 3)" -timeout=120 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
done
