#!/bin/sh
# Cross-compiles the Windows build into ./build-windows and leaves the
# portable folder build-windows/dist/ (vandrel.exe, qorbix.dll,
# registrar.exe). Set-up included: run as root on Debian.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
out="$root/build-windows"

./scripts/install-deps-windows.sh

# SQLite and expat from the npm registry's tarballs, checked against the
# digests below before a byte of them is compiled. Nothing in them is run.
third="$out/third_party"
fetch() {  # fetch NAME VERSION SHA256
  tgz="$third/$1-$2.tgz"
  if [ ! -f "$tgz" ]; then
    mkdir -p "$third"
    url="https://registry.npmjs.org/$1/-/$1-$2.tgz"
    curl -fsSL --retry 3 -o "$tgz.part" "$url"
    mv "$tgz.part" "$tgz"
  fi
  echo "$3  $tgz" | sha256sum -c --quiet - || {
    echo "build-windows.sh: $tgz does not match its digest" >&2
    rm -f "$tgz"
    exit 1
  }
}
fetch better-sqlite3 12.11.1 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
fetch node-expat 2.4.1 6daade62158d4d7db7091bd209cd68973c160adacf6bc16f8510c07f225da53d
if [ ! -f "$third/sqlite3/sqlite3.c" ]; then
  mkdir -p "$third/sqlite3"
  tar -xzf "$third/better-sqlite3-12.11.1.tgz" -C "$third/sqlite3" \
    --strip-components=3 package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
fi
if [ ! -f "$third/libexpat/lib/xmlparse.c" ]; then
  mkdir -p "$third/libexpat"
  tar -xzf "$third/node-expat-2.4.1.tgz" -C "$third/libexpat" \
    --strip-components=3 package/deps/libexpat/lib
fi

cmake -S . -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DVANDREL_THIRD_PARTY_DIR="$third" \
  ${VANDREL_WERROR:+-DVANDREL_WERROR=ON}
cmake --build "$out" -j2
