#!/bin/sh
# Builds the Windows build and runs its tests under wine, in a prefix of
# its own (build-windows/prefix). Set-up included. The black-box suites
# against vandrel.exe run the Linux build's test programs, and they and
# the component's tests its sandbox: those are built first, in ./build
# (scripts/test.sh calls this after the Linux suite, when they are there).
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
[ -f build/build.ninja ] ||
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target windows_test_programs
./scripts/build-windows.sh
VANDREL_WIN_BUILD="$(pwd)/build-windows"
. ./scripts/wine-env.sh
trap wine_env_stop EXIT
ctest --test-dir build-windows --output-on-failure -j2 --timeout 900
