#!/usr/bin/env bash
# Builds the program and the programs the README names, and runs the program in the folder this
# script is started from when that folder has its own data (./resource/); else it writes the demo
# data set (build/demo_data) into build/demo/ and runs the program there.
# Arguments are passed to the program; ZELVARO2_FRAMES=N closes the window after N frames.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
here="$(pwd)"
benches=()
for b in "$root"/bench/*.cpp; do benches+=("bench_$(basename "$b" .cpp)"); done
bash "$root/tools/build.sh" zelvaro2 demo_data stage_build shader_pak fuzz_corpus zel_fuzz "${benches[@]}"
if [ -d "$here/resource" ]; then
  cd "$here"
else
  demo="$root/build/demo"
  "$root/build/demo_data" "$demo" >/dev/null
  echo "run: no ./resource/ here, so the program runs on the demo data set written to $demo" >&2
  cd "$demo"
fi
exec "$root/build/zelvaro2" "$@"
