#!/usr/bin/env bash
# CI: fuzzes the gun catalogue reader for 20 seconds (run from the repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-catalogue.sh" 20
