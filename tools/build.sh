#!/usr/bin/env bash
# Configures and builds the project. Usage: tools/build.sh [--sanitize] [ninja targets...]
# The plain build goes to build/, the sanitizer build to build-asan/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build"; extra=()
if [ "${1:-}" = "--sanitize" ]; then dir="$root/build-asan"; extra=(-DZEL_SANITIZE=ON -DZEL_TESTS_ON_DEMAND=OFF); shift; fi
bash "$root/tools/setup.sh"
# A sanitizer folder configured before on-demand linking existed took it on by default: turned
# off again here, so that this script links every test binary as it says.
if [ ! -f "$dir/build.ninja" ] ||
   { [ ${#extra[@]} -gt 0 ] && grep -q '^ZEL_TESTS_ON_DEMAND:BOOL=ON' "$dir/CMakeCache.txt"; }; then
  cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
fi
cmake --build "$dir" -- "$@"
# Outputs of targets that no longer exist (such as the test binaries of an older layout) are
# removed: a build folder holds what its build makes.
ninja -C "$dir" -t cleandead >/dev/null
