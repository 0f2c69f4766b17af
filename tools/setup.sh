#!/usr/bin/env bash
# Installs what the build needs on a Debian machine (run as root). Safe to run again: it does
# nothing when every package is present and 32-bit programs already run.
set -euo pipefail

packages=(g++-multilib cmake ninja-build googletest libtinyxml-dev:i386 libstb-dev libpng-dev:i386 zlib1g-dev:i386 ccache
  # The linker the build takes when it is there (links in a third of GNU ld's time).
  lld
  # Desktop back ends (window, events, pads and sound; the OpenGL device, on a window or offscreen
  # through EGL with Mesa's software rasteriser) and the tools of the window tests.
  libsdl2-dev:i386 libegl-dev:i386 libgl-dev:i386 libgl1-mesa-dri:i386 libegl-mesa0:i386 xvfb xdotool)
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  echo "setup: installing $*" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@" >/dev/null
}

# Some kernels run without 32-bit emulation; there the 32-bit programs run under qemu's user
# emulation, registered with binfmt_misc so that they start like any other program. The
# registered interpreter is a small script that gives the emulated process the 3 GB of address
# space a 32-bit program has under a 32-bit kernel: the sanitizer's run-time sees such a kernel
# (the emulation reports i686) and keeps shadow memory for the lower 3 GB only, while the emulation
# would otherwise place mappings anywhere in 4 GB once the room below its first mapping runs out,
# and the sanitizer's allocator stops on the first one above 3 GB. The space ends 64 KB short of
# 3 GB: the emulation fills it from the top down, and the sanitizer also refuses a mapping that ends
# exactly at 3 GB, which a real 32-bit kernel keeps for the stack.
can_run_32() {
  local d rc=0
  d=$(mktemp -d)
  printf 'int main(void){return 0;}\n' > "$d/t.c"
  { gcc -m32 "$d/t.c" -o "$d/t" && "$d/t"; } >/dev/null 2>&1 || rc=1
  rm -rf "$d"
  return $rc
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"

bfm=/proc/sys/fs/binfmt_misc
entry=$bfm/zelvaro2-i386
runner=/usr/local/lib/zelvaro2/qemu-i386
if [ -e "$entry" ] || ! can_run_32; then
  installed qemu-user || install_packages qemu-user
  script=$'#!/bin/sh\n# Runs a 32-bit program under qemu within the 3 GB address space of a 32-bit kernel.\nQEMU_RESERVED_VA=0xbfff0000 exec /usr/bin/qemu-i386 "$@"\n'
  if [ "$(cat "$runner" 2>/dev/null)" != "${script%$'\n'}" ]; then
    $SUDO mkdir -p "$(dirname "$runner")"
    printf '%s' "$script" | $SUDO tee "$runner.new" >/dev/null
    $SUDO chmod 755 "$runner.new"
    $SUDO mv "$runner.new" "$runner"
  fi
  [ -e "$bfm/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$bfm"
  # An entry from an earlier set-up that starts qemu directly is replaced.
  if [ -e "$entry" ] && ! grep -qx "interpreter $runner" "$entry"; then
    echo -1 | $SUDO tee "$entry" >/dev/null
  fi
  if [ ! -e "$entry" ]; then
    echo ":zelvaro2-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$runner:" |
      $SUDO tee "$bfm/register" >/dev/null
  fi
  can_run_32 || { echo "setup: this machine cannot run 32-bit programs" >&2; exit 1; }
fi
