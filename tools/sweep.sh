#!/usr/bin/env bash
# Starts the program headless on the demo data set once for each direct-start form and lists the
# runs that failed (sanitizer reports, crashes, hangs past the time limit).
# Usage: tools/sweep.sh <build folder> <output folder> [options] [form...]
#   -f N       frames a run (default 1800)
#   -j N       runs at once (default 1); each has its own data folder and lock folder, since a
#              second copy of the program in one lock folder ends at once
#   -i FILE    input timeline for every run (ZELVARO2_INPUT), such as a walk with jumps
#   -t SECONDS time limit of a run (default 600)
#   form       <stage>[:<character>[:<mission>[:<character 2>]]]; by default every stage with
#              characters 0-7 (player 2 only where given: a two-player battle)
# A build folder configured with ZEL_SANITIZE=ON (build-asan) makes the sanitizers stop a run at
# the first fault. Each run's log is <output folder>/s<form>.log; the list of failed runs is
# <output folder>/failed.txt.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
build="$(cd "$1" && pwd)"; out="$2"; shift 2
frames=1800; jobs=1; input=""; limit=600
while getopts "f:j:i:t:" opt; do
  case "$opt" in
    f) frames="$OPTARG" ;; j) jobs="$OPTARG" ;; i) input="$(realpath "$OPTARG")" ;; t) limit="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
forms=("$@")
if [ ${#forms[@]} -eq 0 ]; then
  for s in 0 $(seq 3 67) 70 71 90; do for c in 0 1 2 3 4 5 6 7; do forms+=("$s:$c"); done; done
fi
mkdir -p "$out"; out="$(cd "$out" && pwd)"; : > "$out/failed.txt"
# A sanitizer build leaves the data writers out of its default target: built here when missing.
[ -x "$build/demo_data" ] || cmake --build "$build" --target demo_data zelvaro2

runner() { # runner <index>: every jobs-th form from index on
  local work="$out/work$1" i
  rm -rf "$work"; mkdir -p "$work/lock"
  "$build/demo_data" "$work/demo" >/dev/null
  for ((i = $1; i < ${#forms[@]}; i += jobs)); do
    local f="${forms[$i]}" rc=0 log="$out/s${forms[$i]//:/_}.log"
    (cd "$work/demo" && TMPDIR="$work/lock" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ZELVARO2_INPUT="$input" ZELVARO2_STAGE="$f" \
      ZELVARO2_FRAMES="$frames" ZELVARO2_VIDEO=headless timeout "$limit" "$build/zelvaro2") > "$log" 2>&1 || rc=$?
    if [ $rc -ne 0 ] || grep -q "another copy of the program is running" "$log"; then
      echo "$f rc=$rc log $log" | tee -a "$out/failed.txt"
    fi
  done
}
for ((j = 0; j < jobs; j++)); do runner "$j" & done
wait
echo "sweep: ${#forms[@]} runs, $(wc -l < "$out/failed.txt") failed; logs in $out"
