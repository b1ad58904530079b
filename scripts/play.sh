#!/usr/bin/env bash
# Installs what is missing, builds, starts the live-ops server on loopback with the shipped content
# (data/liveops), and plays the game. The server stops when the game quits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
QS_PLAY_ONLY=1 "$root/scripts/build.sh" RelWithDebInfo >/dev/null
build="$root/build/RelWithDebInfo"
log="$build/liveops-server.log"

"$build/server/quiverstone-server" --settings "$root/data/quiverstone.json" --content-dir "$root/data/liveops" \
  >"$log" 2>&1 &
server=$!
stop_server() {
  kill -TERM "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT

# It says "listening on ..." once per port (configuration and install servers); give it five seconds.
for _ in $(seq 50); do
  listening=$(grep -c '^listening on ' "$log" 2>/dev/null) || listening=0
  [ "$listening" -ge 2 ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$server" 2>/dev/null; then
  echo "play: the live-ops server did not start (see $log); the game runs without it" >&2
else
  echo "play: live-ops server $(grep '^listening on ' "$log" | sed 's/listening on //' | paste -sd ' ' -) (log: $log)" >&2
fi

"$build/app/quiverstone" --app-data-dir "$root/data" "$@"
