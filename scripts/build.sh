#!/usr/bin/env bash
# Configures and builds one build type into build/<type> (default RelWithDebInfo), with the tests and
# benchmarks. QS_PLAY_ONLY=1 leaves them out (what the play command needs, without the test packages) unless
# the folder was already configured with them; QS_BENCH=OFF leaves out the benchmarks only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-RelWithDebInfo}
dir="$root/build/$type"
extra=(-DQS_BUILD_TESTS=ON -DQS_BUILD_BENCH="${QS_BENCH:-ON}")
if [ "${QS_PLAY_ONLY:-0}" = 1 ]; then
  extra=()
  [ -f "$dir/CMakeCache.txt" ] || extra=(-DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${extra[@]}" >/dev/null
cmake --build "$dir"
