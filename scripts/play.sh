#!/usr/bin/env bash
# Installs what is missing, builds, and plays the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" RelWithDebInfo >/dev/null
exec "$root/build/RelWithDebInfo/app/quiverstone" --app-data-dir "$root/data" "$@"
