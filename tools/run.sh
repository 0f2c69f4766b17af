#!/usr/bin/env bash
# Builds the program and runs it from the project folder (where ./resource/gd_PC/ is looked for).
# Arguments are passed to the program; ZELVARO2_FRAMES=N closes the window after N frames.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/build.sh" zelvaro2
cd "$root" && exec "$root/build/zelvaro2" "$@"
