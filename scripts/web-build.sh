#!/usr/bin/env bash
# Builds the game as a web page (docs/web.md) with Debian's Emscripten, into build/web/site/: index.html,
# quiverstone.js, quiverstone.wasm and quiverstone.data (the application data). Serve it with
#
#     build/RelWithDebInfo/server/quiverstone-server --web-dir build/web/site
#
# The libraries (scripts/web-libs.sh, from Debian's source packages) are built once into a cache folder
# outside the clone, $QS_WEB_CACHE, by default ~/.cache/quiverstone (or $XDG_CACHE_HOME/quiverstone), in a
# folder named after the library recipe and the compiler: reused when present, built when absent. JOBS
# compilers run at once (default: nproc). Needs the packages of scripts/packages-test.txt
# (scripts/install-deps.sh --test, which also enables Debian's source packages).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export JOBS=${JOBS:-$(nproc)}
# Debian's Emscripten runs its JavaScript tools with node, which finds their modules (acorn, terser) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
command -v emcc >/dev/null || { echo "web-build: emcc is missing (package emscripten)" >&2; exit 1; }

key=$( (cat "$root/scripts/web-libs.sh"; emcc --version | head -1) | sha256sum | cut -c1-12)
cache_root=${QS_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quiverstone}
libs="$cache_root/web-libs-$key"
if [ -f "$libs/.complete" ]; then
  echo "web-build: libraries from the cache ($libs)"
else
  echo "web-build: building the libraries into $libs"
  mkdir -p "$cache_root"
  if ! "$root/scripts/web-libs.sh" "$libs"; then
    rm -rf "$libs" "$libs.src"
    exit 1
  fi
  touch "$libs/.complete"
fi

build="$root/build/web"
site="$build/site"
mkdir -p "$root/build"
# The page's own build type: optimised (-O2), without debug information, with C++ exceptions (the scene reader
# and the routines use them), and none of the desktop's release options (the linker's -z now is an ELF option).
EM_PKG_CONFIG_PATH="$libs/lib/pkgconfig" emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Web \
  -DCMAKE_CXX_FLAGS_WEB="-O2 -DNDEBUG -fexceptions" -DCMAKE_C_FLAGS_WEB="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS_WEB="-O2 -fexceptions" \
  -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF -DQS_SKIP_DIRS=server \
  -DCMAKE_PREFIX_PATH="$libs" -DCMAKE_FIND_ROOT_PATH="$libs" >"$build.configure.log" 2>&1 ||
  { tail -40 "$build.configure.log" >&2; echo "web-build: configuring the game failed" >&2; exit 1; }
cmake --build "$build" -j "$JOBS" --target quiverstone
rm -rf "$site"
mkdir -p "$site"
cp "$root/app/web/index.html" "$root/data/icon.png" "$build"/app/quiverstone.{js,wasm,data} "$site/"
# Each file also compressed, for the server to send to browsers that take gzip.
for file in index.html quiverstone.js quiverstone.wasm quiverstone.data; do
  gzip -9 -k -n "$site/$file"
done
packed=$(cat "$site"/*.gz | wc -c)
echo "web-build: compressed download $((packed / 1024)) KiB"
echo "web-build: the page is in $site ($(du -sh "$site" | cut -f1))"
