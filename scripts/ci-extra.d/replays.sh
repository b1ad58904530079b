#!/usr/bin/env bash
# CI: the bot's thirty levels recorded by the RelWithDebInfo build play again identically in the Sanitize
# build (--replay FILE --headless --check); run from the repository's root after both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
record="$root/build/RelWithDebInfo/app/quiverstone"
play="$root/build/Sanitize/app/quiverstone"
[ -x "$record" ] || { echo "replays: $record is missing (build RelWithDebInfo first)" >&2; exit 1; }
if [ ! -x "$play" ]; then
  [ "${QS_SKIP_SANITIZE:-0}" = 1 ] && { echo "replays: no Sanitize build (QS_SKIP_SANITIZE=1); skipped"; exit 0; }
  echo "replays: $play is missing (build Sanitize first)" >&2; exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$record" --headless --level all --seed 3 --data-dir "$data" >"$data/record.log" 2>&1 ||
  { tail -20 "$data/record.log" >&2; echo "replays: the bot did not complete the thirty levels" >&2; exit 1; }
count=0
for file in "$data"/replays/*.qsreplay; do
  "$play" --replay "$file" --headless --check >"$data/play.log" 2>&1 ||
    { cat "$data/play.log" >&2; echo "replays: $(basename "$file") differs in the Sanitize build" >&2; exit 1; }
  count=$((count + 1))
done
[ "$count" = 30 ] || { echo "replays: expected 30 recordings, found $count" >&2; exit 1; }
echo "replays: 30 recordings of RelWithDebInfo play identically in Sanitize"
