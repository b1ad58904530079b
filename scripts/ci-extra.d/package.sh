#!/usr/bin/env bash
# CI: makes the Debian package and plays a mission from its contents.
set -euo pipefail
exec "$(dirname "$0")/../package.sh"
