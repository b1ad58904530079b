#!/usr/bin/env bash
# CI: fuzzes the content bundle reader and the content list parser for 15 seconds each (run from the
# repository's root); fails on any crash.
set -euo pipefail
exec "$(dirname "$0")/../fuzz-content.sh" 15
