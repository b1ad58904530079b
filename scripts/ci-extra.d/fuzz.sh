#!/usr/bin/env bash
# CI: builds every libFuzzer target and fuzzes each for its own time (scripts/fuzz.sh --list; run from the
# repository's root); fails on any crash, leak or hang.
set -euo pipefail
exec "$(dirname "$0")/../fuzz.sh"
