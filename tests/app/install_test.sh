#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays level 1 headless from there, from another working
# folder, so the installed program must find its data beside itself.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in games/quiverstone bin/quiverstone-server bin/quiverstone-bundle share/quiverstone/scenes/MyScene.json \
         share/applications/quiverstone.desktop share/icons/hicolor/256x256/apps/quiverstone.png \
         share/metainfo/io.github.quiverstone.Quiverstone.metainfo.xml; do
  [ -e "$prefix/$f" ] || { echo "install_test: $f was not installed"; exit 1; }
done
cd /
out=$(env -u XDG_CONFIG_HOME HOME="$prefix/home" "$prefix/games/quiverstone" --headless --seed 7 --network online \
        --data-dir "$prefix/save" 2>&1) || { echo "$out"; echo "install_test: the installed game failed"; exit 1; }
echo "$out" | grep -q '^autoplay: complete after' || { echo "$out"; echo "install_test: no mission completed"; exit 1; }
[ -f "$prefix/save/Saved GameData" ] || { echo "install_test: no save file in the data folder"; exit 1; }
"$prefix/bin/quiverstone-server" --version | grep -q '^quiverstone-server ' || { echo "install_test: server"; exit 1; }
echo "install_test: the installed game played level 1 from $prefix"
