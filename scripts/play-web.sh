#!/usr/bin/env bash
# The game in a web page (docs/web.md): installs what is missing (Emscripten, the source packages, Chromium for
# the tests), builds the live-ops server and the page, then serves the page with the shipped content and prints
# its address ("the game's page: http://127.0.0.1:8765/play/"). Open it in a browser; Ctrl-C stops the server.
# Options go to the server (--port 0 for any free port, --host ADDRESS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test
QS_PLAY_ONLY=1 "$root/scripts/build.sh" RelWithDebInfo
"$root/scripts/web-build.sh"
exec "$root/build/RelWithDebInfo/server/quiverstone-server" --settings "$root/data/quiverstone.json" \
  --content-dir "$root/data/liveops" --web-dir "$root/build/web/site" "$@"
