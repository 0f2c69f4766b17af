#!/usr/bin/env bash
# Checks the layers' includes, builds everything and runs every test.
# Usage: tools/test.sh [--sanitize]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build"
if [ "${1:-}" = "--sanitize" ]; then dir="$root/build-asan"; fi
bash "$root/tools/check_layers.sh"
bash "$root/tools/build.sh" "$@"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$dir" && ctest --output-on-failure -j"$(nproc)"
