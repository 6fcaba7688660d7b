#!/bin/sh
# Installs, on a Debian machine as root, what the Windows build and its
# tests under wine need, on top of scripts/install-deps.sh. Packages already
# there are left alone: reinstalling may pull a newer glibc.
set -e
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps-windows.sh: run as root (or with sudo)" >&2
  exit 1
fi
PACKAGES="
  g++-mingw-w64-x86-64 wine wine64 fonts-wine
  cmake ninja-build curl ca-certificates
  xvfb xauth xdotool imagemagick
"
missing=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
