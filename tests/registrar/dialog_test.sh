#!/bin/bash
# The real dialog on a virtual X server: what it shows at start, a click on
# its button, the message that follows and what it shows afterwards, in a
# copy of the shipped folder with a class registry of its own. Screenshots
# of each step are kept in the artifacts folder.
#
#   dialog_test.sh REGISTRAR REGSVR COMPONENT ARTIFACTS_DIR
set -euo pipefail

registrar=$1 regsvr=$2 component=$3 artifacts=$4
. "$(dirname "$0")/dialog_support.sh"
mkdir -p "$artifacts"

# A shop's folder: the programs and, unless told otherwise, the component.
install() {
  mkdir -p "$work/$1"
  cp "$registrar" "$regsvr" "$work/$1/"
  [ "${2:-}" = without-component ] || cp "$component" "$work/$1/libqorbix.so"
  chmod 755 "$work" "$work/$1"
}

# Starts the dialog in folder $1, clicks its button once and dismisses the
# message; the trace of what it showed is left in $work/$1.trace.
click_through() {
  local folder=$1 shots=$2
  VANDREL_REGISTRAR_TRACE=1 "$work/$folder/registrar" withuac \
    >"$work/$folder.trace" 2>"$work/$folder.err" &
  local pid=$!
  pids+=("$pid")
  await window_of "Registrar QORBIX"
  local form
  form=$(window_of "Registrar QORBIX")
  await grep -q '^memo2:' "$work/$folder.trace"
  sleep 0.3  # lets the first paint land before the screenshot
  import -window "$form" "$artifacts/$shots-before.png"

  xdotool mousemove --window "$form" 192 196 click 1
  await window_of registrar
  local message
  message=$(window_of registrar)
  sleep 0.3
  import -window root "$artifacts/$shots-message.png"
  xdotool windowfocus --sync "$message" key Return
  await bash -c "! xdotool search --name '^registrar\$'"
  sleep 0.3
  import -window "$form" "$artifacts/$shots-after.png"
  kill "$pid"
  wait "$pid" || true
}

expect_trace() {
  if ! diff -u <(printf '%s\n' "${@:2}") "$work/$1.trace"; then
    cat "$work/$1.err" >&2
    fail "the dialog in $1 showed other texts"
  fi
}

# Registered from another folder; the click registers the own folder.
export VANDREL_REGISTRY=$work/registry
install old
install shop@main
"$regsvr" /s "$work/old/libqorbix.so"
click_through shop@main registrar
expect_trace shop@main \
  "label: QORBIX ESTA REGISTRADO EN (red)" \
  "memo2: $work/old/" \
  "label: QORBIX ESTA REGISTRADO EN (red)" \
  "memo2: $work/shop@main/" \
  "message: QORBIX registrado exitosamente en $work/shop@main/"
grep -qx "Cowsaa=$work/shop@main/libqorbix.so" "$VANDREL_REGISTRY" ||
  fail "the registry does not point at the shop's folder"

# Not registered, and the folder lacks the component: nothing changes.
export VANDREL_REGISTRY=$work/registry2
install broken without-component
click_through broken registrar-failed
expect_trace broken \
  "label: QORBIX NO REGISTRADO (black)" \
  "memo2: " \
  "message: QORBIX no pudo ser registrado. Si usa Windows Vista o superior verifique las instrucciones. $work/broken/"

# Started without a parameter by a user who is not root: it only asks
# pkexec (a stand-in here) for an elevated copy of itself, and ends.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > %s/pkexec.args\n' "$work" >"$work/bin/pkexec"
chmod 755 "$work/bin" "$work/bin/pkexec"
chmod 777 "$work"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
XAUTHORITY=/nonexistent PATH="$work/bin:/usr/bin:/bin" \
  timeout 20 "${as_user[@]}" "$work/shop@main/registrar" >"$work/start.out" 2>&1 ||
  fail "the start without parameter failed: $(cat "$work/start.out")"
expect_args=("/usr/bin/env" "DISPLAY=$DISPLAY" "XAUTHORITY=/nonexistent" \
  "$work/shop@main/registrar" "withuac")
diff -u <(printf '%s\n' "${expect_args[@]}") "$work/pkexec.args" ||
  fail "pkexec was not asked for the elevated copy"

# Root needs no elevation: without a parameter the dialog shows at once.
if [ "$(id -u)" = 0 ]; then
  rm -f "$work/pkexec.args"
  PATH="$work/bin:/usr/bin:/bin" "$work/shop@main/registrar" >/dev/null 2>"$work/root.err" &
  pid=$!
  pids+=("$pid")
  await window_of "Registrar QORBIX"
  kill "$pid"
  [ ! -e "$work/pkexec.args" ] || fail "root was sent through pkexec"
fi
echo "ok"
