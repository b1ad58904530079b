#!/usr/bin/env bash
# Builds the libraries of the web build with Emscripten from Debian's source packages (apt-get source), into
# the prefix PREFIX (include/, lib/, lib/pkgconfig/): only the parts the game uses, optimised (-O2), without
# debug information. Called by scripts/web-build.sh, which keeps PREFIX in a cache folder named after this
# file's content (editing it builds the libraries again). JOBS compilers run at once (default: nproc).
#
#     scripts/web-libs.sh PREFIX
set -euo pipefail
prefix=${1:?usage: web-libs.sh PREFIX}
jobs=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cflags="-O2 -DNDEBUG"
work="$prefix.src"
# Each library marks itself built in the prefix: a run after a failure goes on from the library that failed.
rm -rf "$work"
mkdir -p "$work" "$prefix/include" "$prefix/lib/pkgconfig"
cd "$work"

# source_of PACKAGE: unpacks Debian's source package (with Debian's patches) and prints its folder.
source_of() {
  mkdir "$1"
  (cd "$1" && apt-get source -qq "$1" >../"$1.log" 2>&1) ||
    { cat "$1.log" >&2; echo "web-libs: apt-get source $1 failed" >&2; exit 1; }
  find "$PWD/$1" -mindepth 1 -maxdepth 1 -type d | head -1
}
# archive NAME FLAGS -- FILES...: compiles the files (JOBS at once) into lib/libNAME.a.
archive() {
  local name=$1 flags=$2
  shift 3
  mkdir -p "obj-$name"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f={}; o="obj-'"$name"'/$(echo "$f" | tr / _).o"; case "$f" in *.c) c=emcc;; *) c=em++;; esac; $c '"$cflags $flags"' -c "$f" -o "$o"' ||
    { echo "web-libs: compiling $name failed" >&2; exit 1; }
  emar rcs "$prefix/lib/lib$name.a" "obj-$name"/*.o
}
# pc NAME LIBS [CFLAGS]: a pkg-config file for the game's CMake files.
pc() {
  printf 'prefix=%s\nName: %s\nDescription: %s (web build)\nVersion: 0\nLibs: -L${prefix}/lib %s\nCflags: -I${prefix}/include %s\n' \
    "$prefix" "$1" "$1" "$2" "${3:-}" >"$prefix/lib/pkgconfig/$1.pc"
}
cmake_build() { # SRC BUILD [cmake options...]: configures with emcmake, builds, installs into the prefix.
  local src=$1 build=$2
  shift 2
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$cflags" \
    -DCMAKE_CXX_FLAGS_RELEASE="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; echo "web-libs: configuring $src failed" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; echo "web-libs: building $src failed" >&2; exit 1; }
}

if [ ! -f "$prefix/.built-zlib" ]; then
  echo "web-libs: zlib"
  src=$(source_of zlib)
  archive z "-DHAVE_UNISTD_H -DHAVE_STDARG_H" -- "$src"/{adler32,crc32,deflate,inflate,inffast,inftrees,trees,zutil,compress,uncompr}.c
  cp "$src"/zlib.h "$src"/zconf.h "$prefix/include/"
  pc zlib "-lz"
  touch "$prefix/.built-zlib"
fi

if [ ! -f "$prefix/.built-libzip" ]; then
  echo "web-libs: libzip (deflate only: no bzip2, lzma, zstd or encryption)"
  src=$(source_of libzip)
  # CMake's size checks misread Emscripten's objects: the sizes are given.
  cmake_build "$src" libzip-build -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE \
    -DSIZEOF_SIZE_T=4 -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  pc libzip "-lzip -lz"
  touch "$prefix/.built-libzip"
fi

if [ ! -f "$prefix/.built-sha256" ]; then
  echo "web-libs: OpenSSL's SHA-256 (the one part of libcrypto the game uses)"
  src=$(source_of openssl)
  (cd "$src" && perl Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine no-async no-sock \
    no-tests >configure.log 2>&1 &&
    make include/openssl/configuration.h include/openssl/opensslv.h include/openssl/crypto.h \
      include/openssl/safestack.h include/openssl/lhash.h \
      include/openssl/opensslconf.h >>configure.log 2>&1) ||
    { tail -20 "$src/configure.log" >&2; echo "web-libs: configuring OpenSSL failed" >&2; exit 1; }
  archive crypto "-I$src/include -I$src" -- "$src"/crypto/sha/sha256.c "$src"/crypto/mem_clr.c
  cp -r "$src"/include/openssl "$prefix/include/"
  pc libcrypto "-lcrypto"
  touch "$prefix/.built-sha256"
fi

if [ ! -f "$prefix/.built-sdl2" ]; then
  echo "web-libs: SDL2"
  src=$(source_of libsdl2)
  cmake_build "$src" sdl2-build -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_FILESYSTEM=ON -DSDL_THREADS=OFF
  touch "$prefix/.built-sdl2"
fi

if [ ! -f "$prefix/.built-sdl2-mixer" ]; then
  echo "web-libs: SDL2_mixer (WAV only)"
  src=$(source_of libsdl2-mixer)
  cmake_build "$src" mixer-build -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OGG=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_DEPS_SHARED=OFF
  pc SDL2_mixer "-lSDL2_mixer -lSDL2" "-I\${prefix}/include/SDL2"
  touch "$prefix/.built-sdl2-mixer"
fi

if [ ! -f "$prefix/.built-bullet" ]; then
  echo "web-libs: Bullet (collision, dynamics, linear math)"
  src=$(source_of bullet)
  mapfile -t files < <(find "$src"/src/LinearMath "$src"/src/BulletCollision "$src"/src/BulletDynamics -name '*.cpp' |
    grep -v -e /Gimpact/ -e /Featherstone/ -e /MLCPSolvers/ -e /Vehicle/ -e /Character/ -e /TaskScheduler/ | sort)
  archive Bullet "-I$src/src" -- "${files[@]}"
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  pc bullet "-lBullet" "-I\${prefix}/include/bullet"
  touch "$prefix/.built-bullet"
fi

if [ ! -f "$prefix/.built-detour" ]; then
  echo "web-libs: Detour and DetourCrowd"
  src=$(source_of recastnavigation)
  archive Detour "-I$src/Detour/Include" -- "$src"/Detour/Source/*.cpp
  archive DetourCrowd "-I$src/Detour/Include -I$src/DetourCrowd/Include" -- "$src"/DetourCrowd/Source/*.cpp
  mkdir -p "$prefix/include/recastnavigation"
  cp "$src"/Detour/Include/*.h "$src"/DetourCrowd/Include/*.h "$prefix/include/recastnavigation/"
  touch "$prefix/.built-detour"
fi

if [ ! -f "$prefix/.built-imgui" ]; then
  echo "web-libs: Dear ImGui (with its SDL2 and OpenGL ES 3 back ends)"
  src=$(source_of imgui)
  archive imgui "-I$src -I$prefix/include/SDL2 -DIMGUI_IMPL_OPENGL_ES3" -- "$src"/imgui.cpp "$src"/imgui_draw.cpp \
    "$src"/imgui_tables.cpp "$src"/imgui_widgets.cpp "$src"/backends/imgui_impl_sdl.cpp \
    "$src"/backends/imgui_impl_opengl3.cpp
  mkdir -p "$prefix/include/imgui/backends"
  cp "$src"/*.h "$prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h "$src"/backends/imgui_impl_opengl3_loader.h \
    "$prefix/include/imgui/backends/"
  pc imgui "-limgui" "-I\${prefix}/include/imgui -DIMGUI_IMPL_OPENGL_ES3"
  touch "$prefix/.built-imgui"
fi

if [ ! -f "$prefix/.built-stb" ]; then
  echo "web-libs: stb (image reading and PNG writing)"
  src=$(source_of libstb)
  cat >stb.c <<EOF
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
EOF
  archive stb "-I$src" -- stb.c
  cp "$src"/stb_image.h "$src"/stb_image_write.h "$prefix/include/"
  pc stb "-lstb"
  touch "$prefix/.built-stb"
fi

if [ ! -f "$prefix/.built-headers" ]; then
  echo "web-libs: nlohmann-json and CLI11 (headers only)"
  src=$(source_of nlohmann-json3)
  cp -r "$src"/single_include/nlohmann "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/nlohmann_json"
  printf 'add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\nset_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "%s/include")\n' \
    "$prefix" >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake"
  src=$(source_of cli11)
  cp -r "$src"/include/CLI "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/CLI11"
  printf 'add_library(CLI11::CLI11 INTERFACE IMPORTED)\nset_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "%s/include")\n' \
    "$prefix" >"$prefix/lib/cmake/CLI11/CLI11Config.cmake"
  touch "$prefix/.built-headers"
fi

if [ ! -f "$prefix/.built-tinygltf" ]; then
  echo "web-libs: tinygltf"
  src=$(source_of tinygltf)
  cat >tinygltf.cc <<EOF
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include "stb_image.h"
#include "stb_image_write.h"
#include "tiny_gltf.h"
EOF
  archive tinygltf "-I$src -I$prefix/include -fexceptions" -- tinygltf.cc
  cp "$src"/tiny_gltf.h "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/TinyGLTF"
  cat >"$prefix/lib/cmake/TinyGLTF/TinyGLTFConfig.cmake" <<EOF
add_library(TinyGLTF::TinyGLTF STATIC IMPORTED)
set_target_properties(TinyGLTF::TinyGLTF PROPERTIES IMPORTED_LOCATION "$prefix/lib/libtinygltf.a"
  INTERFACE_INCLUDE_DIRECTORIES "$prefix/include" INTERFACE_LINK_LIBRARIES "$prefix/lib/libstb.a")
EOF
  touch "$prefix/.built-tinygltf"
fi

cd /
rm -rf "$work"
echo "web-libs: built into $prefix"
