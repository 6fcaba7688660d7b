#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-sanitized and runs every test there: any memory error or undefined
# behaviour in vandrel, the component, the sandbox or the dialog fails the
# test that met it. The sandbox serves each connection on a thread of its
# own, so its tests also run against a ThreadSanitizer build of it in
# ./build-tsan: a data race fails them too. Set-up included.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

configure() {  # DIR FLAGS
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANDREL_WERROR=ON \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2"
}

configure build-sanitized "-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake --build build-sanitized -j2
status=0
# A leak in any of vandrel's programs fails the test that ran it; leaks that
# belong to system libraries are suppressed, each with its reason, in
# scripts/lsan-suppressions.txt.
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitized --output-on-failure -j2 --timeout 900 || status=1

configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
cmake --build build-tsan -j2 --target afip-sandbox
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure --timeout 900 \
    -R '^sandbox\.' -E 'fuzz' || status=1
exit $status
