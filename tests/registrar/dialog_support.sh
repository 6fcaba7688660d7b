# Sourced by the dialog tests: a work folder removed at the end with every
# process started into `pids`, failing with what the dialogs and the X
# server said, waiting for a condition, windows by name, and an X server of
# the test's own (DISPLAY is set to it).

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Says what failed, with what the dialogs and the X server said.
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.trace "$work"/*.err "$work"/xvfb.log; do
    [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

# Waits (60 s at most: a loaded machine is slow to start a dialog, wine
# more so) until the command succeeds.
await() {
  for _ in $(seq 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "timed out waiting for: $*"
}

window_of() { xdotool search --name "^$1\$" | head -n 1; }

# X server on a display number of its own choosing.
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$work/display" \
  2>"$work/xvfb.log" &
pids+=($!)
await test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
