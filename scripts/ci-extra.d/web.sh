#!/usr/bin/env bash
# CI: builds the web page (scripts/web-build.sh; the libraries come from the cache folder when it has them) and
# plays it in headless Chromium, served by the live-ops server on loopback (tests/web/browser_test.py: the first
# screen by its pixels, the policy accepted with a click, level 1 through the page's scenario hook, the save
# read back from IndexedDB). The save must then pass the desktop game's reader. Run from the repository's root
# after the RelWithDebInfo build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/build/RelWithDebInfo"
for program in server/quiverstone-server app/quiverstone; do
  [ -x "$bin/$program" ] || { echo "web: $bin/$program is missing (build RelWithDebInfo first)" >&2; exit 1; }
done
# The build's time (real, and the processor time of every compiler: user and sys) goes into the log.
time "$root/scripts/web-build.sh"

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The page's scenario is served with the page: a copy of the site with it beside index.html.
cp -r "$root/build/web/site" "$work/site"
cp "$root/tests/web/level1.scenario" "$work/site/"
"$bin/server/quiverstone-server" --port 0 --upload-port none --web-dir "$work/site" --db "$work/installs.sqlite" \
  --content-dir "$root/data/liveops" --quiet >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "the game's page:" "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n "s/^the game's page: //p" "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err" >&2; echo "web: the server did not start" >&2; exit 1; }
echo "web: the page is served at $url"

/usr/bin/python3 "$root/tests/web/browser_test.py" "$url" "$work/out"
mkdir -p "$work/data"
cp "$work/out/Saved GameData" "$work/data/"
"$bin/app/quiverstone" --headless --script "$root/tests/web/check-save.scenario" --data-dir "$work/data" \
  >"$work/check.log" 2>&1 || { cat "$work/check.log" >&2; echo "web: the desktop game rejects the page's save" >&2; exit 1; }
echo "web: the page's save passes the desktop game's reader"
