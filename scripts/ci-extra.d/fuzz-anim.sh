#!/usr/bin/env bash
# CI: fuzzes the skinned model reader for 20 seconds (run from the repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-anim.sh" 20
