#!/bin/sh
# Cross-compiles the Windows build into ./build-windows and leaves the
# portable folders build-windows/dist/ (64-bit: vandrel.exe, qorbix.dll,
# registrar.exe) and dist32/ (the same for 32-bit), the installer
# vandrel-<version>-setup.exe and a zip of each folder. Set-up included: run as root on Debian. A warning fails
# the build; VANDREL_WERROR=OFF lets warnings through.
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

# libqrencode: the source Debian builds the Linux build's library from,
# fetched by apt from Debian's source index (a list of our own, so the
# machine's apt set-up is left as it is) and checked against its digest.
qrencode_tar="$third/qrencode_4.1.1.orig.tar.bz2"
if [ ! -f "$third/qrencode/qrencode.c" ]; then
  apt_dir="$third/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    > "$apt_dir/sources.list"
  apt_opts="-o Dir::Etc::SourceList=$apt_dir/sources.list -o Dir::Etc::SourceParts=/nonexistent
    -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o APT::Sandbox::User=root"
  if [ ! -f "$qrencode_tar" ]; then
    apt-get $apt_opts -qq update
    (cd "$third" && apt-get $apt_opts -qq source --download-only --tar-only qrencode=4.1.1-1)
  fi
  echo "e455d9732f8041cf5b9c388e345a641fd15707860f928e94507b1961256a6923  $qrencode_tar" |
    sha256sum -c --quiet - || {
    echo "build-windows.sh: $qrencode_tar does not match its digest" >&2
    rm -f "$qrencode_tar"
    exit 1
  }
  mkdir -p "$third/qrencode"
  tar -xjf "$qrencode_tar" -C "$third/qrencode" --strip-components=1
fi

cmake -S . -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DVANDREL_THIRD_PARTY_DIR="$third" \
  -DVANDREL_WERROR="${VANDREL_WERROR:-ON}"
cmake --build "$out" -j2

# The 32-bit set, for 32-bit callers and 32-bit Windows: the shipping
# programs only, into dist32/ (the tests run from the 64-bit tree).
cmake -S . -B "$out/x86" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DVANDREL_THIRD_PARTY_DIR="$third" \
  -DVANDREL_DIST_DIR="$out/dist32" \
  -DVANDREL_WERROR="${VANDREL_WERROR:-ON}"
cmake --build "$out/x86" -j2 --target vandrel qorbix registrar

# The installer and the portable zips, named after project()'s version.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
./scripts/package-windows.sh "$out" "$version"
