#!/bin/sh
# linux_program.sh PROGRAM ARGS...: runs a test program of the Linux build
# for the Windows build's tests. A missing one fails the test, saying so:
# a suite must never pass or vanish because its program was not built.
program=$1
shift
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "the Linux build's test program ${program:-(the Linux build is not configured)}" \
    "is not built: scripts/test-windows.sh builds it (target windows_test_programs)" >&2
  exit 1
fi
exec "$program" "$@"
