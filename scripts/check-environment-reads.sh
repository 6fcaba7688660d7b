#!/bin/sh
# Fails when production code reads the environment outside the places that
# gather settings: vandrel's run settings, the component's configuration,
# the registration dialog (a program of its own) and the one function they
# read it through. Tests, benches, fuzz targets and the sandbox are free.
cd "${1:-$(dirname "$0")/..}" || exit 2
found=$(git ls-files '*.cpp' '*.h' '*.c' |
  grep -Ev '^(third_party|tests|bench|sandbox)/|/(tests|fuzz)/' |
  grep -Ev '^(platform/environment(_linux|_win)?\.(cpp|h)|run/settings\.cpp|qorbix/config(_[a-z]+)?\.cpp|registrar/.*)$' |
  xargs grep -nE '\b(getenv|_wgetenv|secure_getenv|GetEnvironmentVariable[AW]?|EnvironmentValue)\s*\(' 2>/dev/null)
if [ -n "$found" ]; then
  echo "The environment is read outside its settings places:"
  echo "$found"
  exit 1
fi
echo "environment reads: only in the settings places"
