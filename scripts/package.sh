#!/usr/bin/env bash
# Makes the Debian packages from the optimised build (build/RelWithDebInfo, the one the tests use; stripped in
# the packages) into build/package/, and checks them: lintian at its pedantic level (any error fails), and
# their contents unpacked into a temporary folder play level 1 headless.
#
#   quiverstone_<version>_amd64.deb          the game and its data
#   quiverstone-server_<version>_amd64.deb   the live-ops server, its systemd unit, system user and options
#   quiverstone-tools_<version>_amd64.deb    the content tools
#
#   scripts/package.sh          then, as root: apt-get install ./build/package/quiverstone*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" RelWithDebInfo >/dev/null
out="$root/build/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$root/build/RelWithDebInfo" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
for name in quiverstone quiverstone-server quiverstone-tools; do
  deb=$(ls "$out/${name}"_[0-9]*.deb)
  echo "package: $deb"
  dpkg-deb --field "$deb" Package Version Section Depends
  # Every tag down to the pedantic ones is shown; an error fails.
  status=0
  report=$(lintian --pedantic --display-info --fail-on error --tag-display-limit 0 "$deb" 2>&1) || status=$?
  echo "$report" | grep -v 'running with root privileges' || true
  [ "$status" -eq 0 ] || { echo "package: lintian found errors in $name"; exit 1; }
done

# What a machine gets from installing them, without installing them here.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for deb in "$out"/*.deb; do dpkg-deb -x "$deb" "$tree"; done
cd /
result=$(env -u XDG_CONFIG_HOME HOME="$tree/home" "$tree/usr/games/quiverstone" --headless --seed 7 --network online \
          --data-dir "$tree/save" 2>&1) || { echo "$result"; echo "package: the packaged game failed"; exit 1; }
echo "$result" | grep '^autoplay: complete after' || { echo "$result"; echo "package: no mission completed"; exit 1; }
"$tree/usr/bin/quiverstone-server" --version | grep -q '^quiverstone-server ' || { echo "package: no server"; exit 1; }
echo "package: the packaged game plays"
