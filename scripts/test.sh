#!/bin/sh
# Builds everything in ./build and runs every test. Set-up included.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_WERROR=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2 --timeout 900
./scripts/test-windows.sh
