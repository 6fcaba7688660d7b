# Sourced by the Windows scripts: a wine prefix of the build's own, made on
# first use, with its server kept up so each program starts in tens of
# milliseconds instead of seconds. `wine_env_stop` ends the server.
: "${VANDREL_WIN_BUILD:=$(pwd)/build-windows}"
export WINEPREFIX="${WINEPREFIX:-$VANDREL_WIN_BUILD/prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINE64=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE64" wineboot --init >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# A prefix made before wine32 was installed has an empty SysWOW64: it is
# brought up to date, where wine runs 32-bit programs at all.
if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/cscript.exe" ] &&
  /usr/lib/wine/wine --version >/dev/null 2>&1; then
  "$WINE64" wineboot -u >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# Fails when a server of this prefix already runs (kept up by an earlier
# caller): that one serves as well.
wineserver -p 2>/dev/null || true
# The first wine process starts winedevice.exe, which would keep the
# caller's output pipe open (test discovery then waits for it): take that
# hit here, with nothing attached.
"$WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

wine_env_stop() {
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
}
