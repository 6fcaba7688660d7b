#!/bin/bash
# registrar.exe's real dialog under wine on a virtual X server: what it
# shows at start, a click on its button, the message that follows and what
# it shows afterwards, in copies of the shipped folder; then the start
# without a parameter, which only starts an elevated copy. Screenshots of
# each step are kept in the artifacts folder. The dialogs run in a wine
# desktop of their own, which draws their frames.
#
#   dialog_test_win.sh REGISTRAR_EXE COMPONENT_DLL ARTIFACTS_DIR
#
# It registers the component in the wine prefix's registry: run it in a
# prefix of its own (own_prefix.sh), with the prefix's server up.
set -euo pipefail

registrar=$1 component=$2 artifacts=$3
wine=/usr/lib/wine/wine64
. "$(dirname "$0")/dialog_support.sh"
mkdir -p "$artifacts"

no_window() { [ -z "$(window_of "$1")" ]; }

# The name wine gives a file of this machine: drive Z: is the root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# A shop's folder: the program and, unless told otherwise, the component.
install() {
  mkdir -p "$work/$1"
  cp "$registrar" "$work/$1/registrar.exe"
  [ "${2:-}" = without-component ] || cp "$component" "$work/$1/qorbix.dll"
}

regsvr32() {
  "$wine" regsvr32 /s "$@" </dev/null >/dev/null 2>&1 || fail "regsvr32 $* failed"
}

desktop="registrar$$,800x600"

# Starts registrar.exe of folder $1 with the parameters that follow, in
# the desktop; its launcher's pid is left in $launcher.
start() {
  local folder=$1
  shift
  VANDREL_REGISTRAR_TRACE=1 "$wine" explorer "/desktop=$desktop" \
    "$(winpath "$work/$folder/registrar.exe")" "$@" \
    </dev/null >"$work/$folder.trace" 2>"$work/$folder.err" &
  launcher=$!
  pids+=("$launcher")
}

# Clicks a point of the form's client area (positions as the form gives
# them); the window holds the frame as well.
click_form() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local border=$(((WIDTH - 388) / 2))
  local caption=$((HEIGHT - 229 - border))
  xdotool mousemove --window "$1" $(($2 + border)) $(($3 + caption)) click 1
}

shot() { sleep 1; import -window root "$artifacts/$1.png"; }

# Starts the dialog in folder $1, clicks its button once, dismisses the
# message and closes the dialog; what it showed is left in $work/$1.trace.
click_through() {
  local folder=$1 shots=$2
  start "$folder" withuac
  await window_of "Registrar QORBIX"
  local form
  form=$(window_of "Registrar QORBIX")
  await grep -q '^memo2:' "$work/$folder.trace"
  shot "$shots-before"

  click_form "$form" 192 196
  await window_of registrar
  shot "$shots-message"
  xdotool windowfocus --sync "$(window_of registrar)" key Return
  await no_window registrar
  shot "$shots-after"

  # Escape leaves the dialog open; closing it ends the program.
  xdotool windowfocus --sync "$form" key Escape
  sleep 1
  [ -n "$(window_of "Registrar QORBIX")" ] || fail "Escape closed the dialog"
  xdotool windowfocus --sync "$form" key alt+F4
  await no_window "Registrar QORBIX"
  await bash -c "! kill -0 $launcher"
}

# The trace is written in text mode: its lines end in CR LF.
expect_trace() {
  diff -u <(printf '%s\n' "${@:2}") <(tr -d '\r' <"$work/$1.trace") ||
    fail "the dialog in $1 showed other texts"
}

# Registered from another folder; the click registers the own folder.
install old
install "shop main"
regsvr32 "$(winpath "$work/old/qorbix.dll")"
click_through "shop main" registrar
own=$(winpath "$work/shop main/")
expect_trace "shop main" \
  "label: QORBIX ESTA REGISTRADO EN (red)" \
  "memo2: $(winpath "$work/old/")" \
  "label: QORBIX ESTA REGISTRADO EN (red)" \
  "memo2: $own" \
  "message: QORBIX registrado exitosamente en $own"

# regsvr32 /u of the old folder's copy, which is no longer the registered
# one: the component says in a box of its own where the class stays, and
# the registration of "shop main" stays.
"$wine" explorer "/desktop=$desktop" regsvr32 /u "$(winpath "$work/old/qorbix.dll")" \
  </dev/null >"$work/unregister.err" 2>&1 &
pids+=($!)
await window_of qorbix.dll
shot regsvr32-other-copy
xdotool windowfocus --sync "$(window_of qorbix.dll)" key Return
await no_window qorbix.dll
"$wine" reg query 'HKLM\Software\Classes\CLSID\{687598D0-D442-4C8F-A89D-B817EFB62C7E}\InprocServer32' \
  </dev/null 2>/dev/null | tr -d '\r' | grep -qF "$own" ||
  fail "regsvr32 /u of another copy removed the registration"

# Not registered, and the folder lacks the component: nothing changes.
regsvr32 /u "$own\\qorbix.dll"
install broken without-component
click_through broken registrar-failed
expect_trace broken \
  "label: QORBIX NO REGISTRADO (black)" \
  "memo2: " \
  "message: QORBIX no pudo ser registrado. Si usa Windows Vista o superior verifique las instrucciones. $(winpath "$work/broken/")"

# Started without a parameter, it only starts a copy of itself through the
# shell's "runas" with the parameter "withuac", and ends; the copy shows
# the dialog.
install elevated
start elevated
await window_of "Registrar QORBIX"
shot registrar-elevated
exe=$(winpath "$work/elevated/registrar.exe")
# The command lines of the processes of this folder's registrar.exe (wine
# shows a process's Windows command line); the desktop's launcher names
# it too, later in its line.
copies() {
  local line
  for pid in $(pgrep -f 'registrar\.exe'); do
    line=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ *$//') || continue
    case "$line" in "$exe"*) echo "$line" ;; esac
  done
}
for _ in $(seq 300); do [ "$(copies | wc -l)" = 1 ] && break; sleep 0.1; done
case "$(copies)" in
  "$exe withuac") ;;
  *) fail "not one elevated copy with the parameter withuac: $(copies)" ;;
esac
xdotool windowfocus --sync "$(window_of "Registrar QORBIX")" key alt+F4
await no_window "Registrar QORBIX"
echo "ok"
