#!/usr/bin/env bash
# The layer check on a temporary copy of the tree: includes planted one at a time are reported
# with their file and line when they go up or sideways, and pass when they follow the layers.
set -uo pipefail
src="${ZEL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

mkdir -p "$work/tools"
cp "$src/tools/check_layers.sh" "$work/tools/"
for d in base platform engine port src; do cp -r "$src/$d" "$work/"; done

baseline="$(bash "$work/tools/check_layers.sh" "$work")"
grep -qE '^check_layers: [0-9]+ includes checked' <<<"$baseline" || fail "no count of checked includes"

# file | include | 1 when it crosses the layers
cases='engine/log.cpp|port/render_glue.h|1
engine/log.cpp|src/Kzutil/kztypes.h|1
engine/log.cpp|tests/support/temp_folder.h|1
platform/fs.cpp|engine/log.h|1
base/types.h|platform/fs.h|1
src/task.cpp|platform/fs.h|1
src/task.cpp|port/shell/winmain.h|1
port/timer.cpp|src/task.h|1
port/timer.cpp|port/shell/winmain.h|1
src/task.cpp|port/render_glue.h|0
src/task.cpp|engine/log.h|0
src/task.cpp|base/types.h|0
port/texture_file.cpp|src/Kzutil/kztypes.h|0
port/shell/winmain.cpp|src/task.h|0
engine/log.cpp|log.h|0'
while IFS='|' read -r file include bad; do
  cp "$work/$file" "$work/$file.orig"
  printf '#include "%s"\n' "$include" >>"$work/$file"
  line="$(wc -l <"$work/$file")"
  out="$(bash "$work/tools/check_layers.sh" "$work")"
  status=$?
  named=0
  grep -q "^$file:$line: " <<<"$out" && named=1
  if [ "$bad" = 1 ]; then
    [ "$status" -ne 0 ] || fail "$file including $include passed"
    [ "$named" = 1 ] || fail "$file:$line including $include was not named"
  else
    [ "$named" = 0 ] || fail "$file including $include was refused: $out"
  fi
  mv "$work/$file.orig" "$work/$file"
done <<<"$cases"

if [ "$failures" -eq 0 ]; then echo "check_layers test: all cases passed"; fi
[ "$failures" -eq 0 ]
