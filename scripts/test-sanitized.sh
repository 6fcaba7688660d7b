#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-sanitized and runs every test there: any memory error or undefined
# behaviour in vandrel, the component, the sandbox or the dialog fails the
# test that met it. Set-up included.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitized -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build build-sanitized -j2
ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitized --output-on-failure -j2 --timeout 900
