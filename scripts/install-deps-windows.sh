#!/bin/sh
# Installs, on a Debian machine as root, what the Windows build and its
# tests under wine need, on top of scripts/install-deps.sh.
# mingw-w64-tools: widl, which compiles the component's type library.
set -e
exec "$(dirname "$0")/install-missing.sh" \
  g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 fonts-wine \
  cmake ninja-build curl ca-certificates bzip2 \
  xvfb xauth xdotool imagemagick
