#!/usr/bin/env bash
# CI: every glTF file the art tools wrote (data/, the game's meshes and the content's) passes the Khronos glTF
# validator with no error. The validator (the npm package gltf-validator, pinned) is installed once into a cache
# folder outside the clone: $QS_TOOL_CACHE, by default ~/.cache/quiverstone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
version=2.0.0-dev.3.10
cache="${QS_TOOL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quiverstone}/gltf-validator-$version"
command -v node >/dev/null && command -v npm >/dev/null ||
  { echo "gltf: node and npm are needed (package nodejs)" >&2; exit 1; }
if [ ! -f "$cache/node_modules/gltf-validator/package.json" ]; then
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-audit --no-fund --no-save --loglevel=error "gltf-validator@$version"
fi
exec node "$root/tools/check_gltf.mjs" "$cache" "$root/data"
