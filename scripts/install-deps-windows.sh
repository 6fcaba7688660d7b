#!/bin/sh
# Installs, on a Debian machine as root, what the Windows build and its
# tests under wine need, on top of scripts/install-deps.sh.
# mingw-w64-tools: widl, which compiles the component's type library.
# g++-mingw-w64-i686: the 32-bit build. nsis: makensis, the installer.
set -e
here="$(dirname "$0")"
"$here/install-missing.sh" \
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine wine64 fonts-wine \
  nsis cmake ninja-build curl ca-certificates bzip2 \
  xvfb xauth xdotool imagemagick

# wine32 lets the 64-bit prefix run 32-bit programs (SysWOW64's cscript,
# the 32-bit vandrel.exe). Its i386 libraries must carry the very version
# of their installed amd64 twins, or apt upgrades those, glibc included:
# each one is asked for at the installed version wherever the archive
# still has it.
install_wine32() {
  dpkg -s wine32:i386 >/dev/null 2>&1 && return 0
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 || return 1
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  wanted=$(apt-get -s install --no-install-recommends wine32:i386 2>/dev/null |
    sed -n 's/^Inst \([^ ]*\):i386 .*/\1/p')
  # shellcheck disable=SC2046
  available=$(apt-cache madison $(for p in $wanted; do echo "$p:i386"; done) 2>/dev/null |
    awk -F'|' '{gsub(/ /, "", $1); gsub(/ /, "", $2); print $1 "=" $2}')
  # shellcheck disable=SC2046
  pins=$(dpkg-query -W -f='${Package}:i386=${Version}\n' \
    $(for p in $wanted; do echo "$p:amd64"; done) 2>/dev/null |
    grep -xF "$available" || true)
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends wine32:i386 $pins || return 1
}
# Without it the 32-bit tests say they are skipped and why; the rest of
# the Windows build and its tests need nothing of it.
install_wine32 || echo "install-deps-windows.sh: wine32:i386 could not be installed;" \
  "the 32-bit tests will be skipped" >&2
