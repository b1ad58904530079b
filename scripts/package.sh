#!/usr/bin/env bash
# Makes the Debian package of the game and its server from the optimised build (build/RelWithDebInfo, the
# one the tests use; stripped in the package), into
# build/package/, and checks it: its contents unpacked into a temporary folder play level 1 headless.
#
#   scripts/package.sh          then, as root: apt-get install ./build/package/quiverstone_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" RelWithDebInfo >/dev/null
out="$root/build/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$root/build/RelWithDebInfo" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/quiverstone_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends

# What a machine gets from installing it, without installing it here.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
cd /
result=$(env -u XDG_CONFIG_HOME HOME="$tree/home" "$tree/usr/bin/quiverstone" --headless --seed 7 --network online \
          --data-dir "$tree/save" 2>&1) || { echo "$result"; echo "package: the packaged game failed"; exit 1; }
echo "$result" | grep '^autoplay: complete after' || { echo "$result"; echo "package: no mission completed"; exit 1; }
echo "package: the packaged game plays"
