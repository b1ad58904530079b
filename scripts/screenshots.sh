#!/usr/bin/env bash
# Takes the screenshots of docs/render.md into docs/screenshots/: the first level of each setting by day and
# by night, a crowd through the scope (at 2.2× and at 5.5×), level 20 at night through the scope, the first
# screen, the main menu, level selection, the gun shop and its upgrade panel, each at 1280 × 720 in the game's
# window on a
# virtual display (Xvfb, Mesa's software renderer). The shop's shots are taken with the live-ops server running
# on a free loopback port with the shipped content (data/liveops), so they show the catalogue's prices. Builds
# first unless QS_BUILD names a build folder that holds the game and the server.
#
#   scripts/screenshots.sh                  # builds build/RelWithDebInfo, then shoots
#   QS_BUILD=build/rel scripts/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${QS_BUILD:-}" ]; then
  build="$(cd "$root" && realpath "$QS_BUILD")"
else
  "$root/scripts/build.sh" RelWithDebInfo >/dev/null
  build="$root/build/RelWithDebInfo"
fi
game="$build/app/quiverstone"
server="$build/server/quiverstone-server"
[ -x "$game" ] || { echo "screenshots: no game at $game" >&2; exit 1; }
[ -x "$server" ] || { echo "screenshots: no live-ops server at $server" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is not installed (package xvfb)" >&2; exit 1; }

out="$root/docs/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
# Xvfb picks a free display and writes its number to the file descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
liveops=
stop_all() {
  for pid in $liveops $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_all EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

# name, scene file that must exist, arguments
shoot() {
  local name=$1 scene=$2
  shift 2
  if [ ! -f "$root/data/scenes/$scene.json" ]; then
    echo "screenshots: $name not made: there is no $scene scene yet" >&2
    return
  fi
  # A fresh save folder each time: every shot starts from a new player's state.
  rm -rf "$work/save"
  if "$game" --data-dir "$work/save" --app-data-dir "${app_data:-$root/data}" --frames 30 --screenshot "$out/$name.png" \
    "$@" >"$work/$name.log" 2>&1; then
    # Kept small for the repository: the picture in 256 colours (python3-pil), when PIL is there.
    # The crowd's shots by octree, which keeps the small saturated patches of clothing that a median cut
    # spends on the sky's and the grass's gradients.
    /usr/bin/python3 -c 'import sys; from PIL import Image; p, octree = sys.argv[1], sys.argv[2] == "octree"; Image.open(p).convert("RGB").quantize(256, method=Image.Quantize.FASTOCTREE if octree else None, dither=Image.Dither.NONE).save(p, optimize=True)' \
      "$out/$name.png" "${palette:-median}" 2>/dev/null || true
    echo "screenshots: $out/$name.png"
  else
    echo "screenshots: $name failed:" >&2
    tail -n 5 "$work/$name.log" >&2
  fi
}

# The first level of each setting by day and by night, and a crowd through the scope.
for level in 1 7 13 19 25; do
  shoot "level$level-day" MyScene --scene MyScene --level "$level" --clock 12:00 --press Canvas/Briefing/OK
  shoot "level$level-night" MyScene --scene MyScene --level "$level" --clock 22:00 --press Canvas/Briefing/OK
done
palette=octree shoot level30-crowd-scope MyScene --scene MyScene --level 30 --clock 12:00 --press Canvas/Briefing/OK --zoom 1
shoot level20-night-scope MyScene --scene MyScene --level 20 --clock 22:00 --press Canvas/Briefing/OK --zoom 1
# The crowd of level 30 at the 5.5× step of the best rifle: the shipped data, linked, with the first rifle (a new
# player's) given the last rifle's zoom steps.
app_data="$work/scoped"
mkdir -p "$app_data/prefabs"
for entry in "$root/data"/*; do [ "$(basename "$entry")" = prefabs ] || ln -s "$entry" "$app_data/"; done
for entry in "$root/data/prefabs"/*; do [ "$(basename "$entry")" = Gun0.json ] || ln -s "$entry" "$app_data/prefabs/"; done
/usr/bin/python3 - "$root/data/prefabs" "$app_data/prefabs/Gun0.json" <<'PY'
import json, sys
def zooms(o):
    for c in o.get("components", []):
        if "zoomLevels" in c.get("fields", {}):
            yield c["fields"]
    for child in o.get("children", []):
        yield from zooms(child)
first = json.load(open(sys.argv[1] + "/Gun0.json"))
best = next(zooms(json.load(open(sys.argv[1] + "/Gun4.json"))["object"]))["zoomLevels"]
for fields in zooms(first["object"]):
    fields["zoomLevels"] = best
json.dump(first, open(sys.argv[2], "w"))
PY
palette=octree shoot level30-crowd-scope-5x MyScene --scene MyScene --level 30 --clock 12:00 --press Canvas/Briefing/OK --zoom 2
app_data=
shoot first-screen termandcondition --scene termandcondition --clock 12:00
shoot main-menu MainMenu --scene MainMenu --clock 12:00
shoot level-selection LevelSelection --scene LevelSelection --clock 12:00

# The live-ops server on a free loopback port; it prints "listening on HOST:PORT" once it accepts connections.
"$server" --content-dir "$root/data/liveops" --db "$work/installs.sqlite" --host 127.0.0.1 --port 0 \
  --upload-port none --quiet >"$work/liveops.out" 2>"$work/liveops.log" &
liveops=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$work/liveops.out" | head -n1)
  [ -n "$port" ] && break
  kill -0 "$liveops" 2>/dev/null || break
  sleep 0.05
done
if [ -n "$port" ]; then
  address="http://127.0.0.1:$port"
  servers=(--network online --config-server "$address" --catalogue-host "$address" --install-server "$address")
  shoot shop VehicleSelection --scene VehicleSelection --clock 12:00 "${servers[@]}"
  shoot shop-upgrades VehicleSelection --scene VehicleSelection --clock 12:00 "${servers[@]}" \
    --press Canvas/GunSelection/Upgrade
else
  echo "screenshots: shop not made: the live-ops server did not start:" >&2
  tail -n 5 "$work/liveops.log" >&2
fi
kill "$liveops" 2>/dev/null || true
wait "$liveops" 2>/dev/null || true
liveops=
