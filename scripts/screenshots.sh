#!/usr/bin/env bash
# Renders the desktop window for the documentation into docs/images/: empty, with the example
# pair chosen, and after the finished comparison, in German and English
# (window-{de,en}-{empty,files,done}.png). Runs offscreen; needs no display.
#
# usage: scripts/screenshots.sh [BUILD_DIR]   (default: build; it is configured and the
#        gui_screenshots tool built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target gui_screenshots -j"$(nproc)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/paraloom-xdg.XXXXXX)}"
chmod 0700 "$XDG_RUNTIME_DIR"
"$build/bin/gui_screenshots" docs/images examples/alt.txt examples/neu.txt
ls -1 docs/images/window-*.png
