#!/usr/bin/env bash
# CI: fuzzes the configuration answer's and the probe answer's readers for 15 seconds each (run from the
# repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-online.sh" 15
