#!/usr/bin/env bash
# CI: fuzzes the navigation mesh reader for 20 seconds (run from the repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-nav.sh" 20
