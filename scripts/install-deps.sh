#!/usr/bin/env bash
# Installs the Debian packages that are missing: those of scripts/packages.txt (building and running), and
# with --test those of scripts/packages-test.txt too. With --test it also enables Debian's source packages
# (deb-src beside each deb entry), from which scripts/web-build.sh compiles the libraries of the web build.
# Needs root (or sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
[ "${1:-}" = --test ] && lists+=("$here/packages-test.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | grep -v '^\s*$')
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ "${1:-}" = --test ]; then
  # The source entries, written once beside the system's own: each deb822 entry of Debian's sources again with
  # "Types: deb-src" (a system whose lists already have deb-src entries is left as it is).
  if ! grep -rqs '^\s*\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      src_list=/etc/apt/sources.list.d/quiverstone-deb-src.sources
      sed -n '/^Types:/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types:.*/Types: deb-src/' >/tmp/qs-src.$$
    else
      src_list=/etc/apt/sources.list.d/quiverstone-deb-src.list
      grep -hs '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/tmp/qs-src.$$
    fi
    echo "install-deps: enabling Debian's source packages ($src_list)"
    "${sudo_cmd[@]}" cp /tmp/qs-src.$$ "$src_list"
    rm -f /tmp/qs-src.$$
    "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
fi
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
[ "$updated" = 1 ] || "${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
