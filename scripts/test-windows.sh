#!/bin/sh
# Builds the Windows build and runs its tests under wine, in a prefix of
# its own (build-windows/prefix). Set-up included. The black-box suites
# against vandrel.exe use the Linux build's sandbox: run scripts/test.sh
# (which calls this after the Linux suite) or build ./build first.
set -e
cd "$(dirname "$0")/.."
./scripts/build-windows.sh
VANDREL_WIN_BUILD="$(pwd)/build-windows"
. ./scripts/wine-env.sh
trap wine_env_stop EXIT
ctest --test-dir build-windows --output-on-failure -j2 --timeout 900
