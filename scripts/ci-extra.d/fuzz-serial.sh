#!/usr/bin/env bash
# CI: fuzzes the save file reader for 30 seconds (run from the repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-serial.sh" 30
