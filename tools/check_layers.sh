#!/usr/bin/env bash
# Checks that every quoted include of the program's code goes down the layers, never up or sideways.
# Usage: tools/check_layers.sh [root]   (root defaults to this checkout)
#
# The layers, lowest first; each may include its own layer and the layers below it:
#   base/         scalar types shared by everything; includes only base/
#   platform/     our stand-in for the OS and vendor kits; base/, platform/
#   engine/       files, ini, log, modules, worker thread, renderer, input, sound; base/, platform/, engine/
#   port/         the services the game calls (not port/shell/); base/, platform/, engine/, port/, and the
#                 graphics library's headers (src/Kzutil/*.h), whose records the port fills
#   src/          the game with its graphics library; base/, engine/, port/ services, src/ (never platform/)
#   port/shell/   WinMain, start-up, main loop, shutdown; anything above; nothing includes it
# tests/, tools/ and bench/ may include anything, and no layer includes them.
# A quoted include that names no project folder is taken relative to the including file.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
tops=()
for t in base platform engine port src; do [ -d "$t" ] && tops+=("$t"); done
[ ${#tops[@]} -gt 0 ] || { echo "check_layers: no layer folder under $root" >&2; exit 2; }

find "${tops[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) -print0 |
  xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' |
  awk '
    function layer(path) {
      if (path ~ /^base\//) return "base"
      if (path ~ /^platform\//) return "platform"
      if (path ~ /^engine\//) return "engine"
      if (path ~ /^port\/shell\//) return "shell"
      if (path ~ /^port\//) return "port"
      if (path ~ /^src\/Kzutil\/[^\/]+\.h$/) return "kzlib"
      if (path ~ /^src\//) return "game"
      if (path ~ /^(tests|tools|bench)\//) return "test"
      return ""
    }
    # may a file of layer `from` include a file of layer `to`?
    function allowed(from, to) {
      if (to == "" ) return 1
      if (from == "base") return to == "base"
      if (from == "platform") return to == "base" || to == "platform"
      if (from == "engine") return to == "base" || to == "platform" || to == "engine"
      if (from == "port") return to == "base" || to == "platform" || to == "engine" || to == "port" || to == "kzlib"
      if (from == "game" || from == "kzlib") return to == "base" || to == "engine" || to == "port" || to == "game" || to == "kzlib"
      if (from == "shell") return to != "test"
      return 0
    }
    {
      # file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      target = inc
      if (layer(inc) == "" && inc !~ /^\//) {
        dir = file; sub(/[^\/]*$/, "", dir)
        target = dir inc
      }
      from = layer(file)
      if (from == "kzlib") from = "game"
      to = layer(target)
      if (to == "" && target != inc) to = ""   # a header beside the file or a library header
      checked++
      if (!allowed(from, to)) {
        printf "%s:%s: %s layer includes \"%s\" of the %s layer\n", file, line, from, inc, (to == "kzlib" ? "game" : to)
        bad++
      }
    }
    END {
      printf "check_layers: %d includes checked, %d crossing the layers\n", checked, bad
      exit bad > 0 ? 1 : 0
    }'
