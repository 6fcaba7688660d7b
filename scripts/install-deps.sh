#!/bin/sh
# Installs, on a Debian machine as root, everything the build, the tests,
# the benchmarks and the demo need. Safe to run again.
set -e
# libgnutls28-dev: the sandbox serves its mode without secure renegotiation
# through GnuTLS, as OpenSSL's server always offers it.
# clang-format: the format test holds every source to .clang-format.
# faketime: the CAEA tests run vandrel on days to come (a period ended, a
# deadline passed) with its clock moved by libfaketime.
# fluid: Debian's FLTK CMake files name /usr/bin/fluid among their targets,
# and configuring fails without it, although the dialog never uses it.
PACKAGES="
  build-essential cmake ninja-build pkg-config git clang-format
  libsqlite3-dev libssl-dev openssl libcurl4-openssl-dev curl ca-certificates
  libpugixml-dev libexpat1-dev libfltk1.3-dev fluid libqrencode-dev libpng-dev
  libgnutls28-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbf python3-dbfread zbar-tools
  xvfb xauth xdotool x11-apps imagemagick fonts-liberation
  hyperfine faketime
"
# shellcheck disable=SC2086
"$(dirname "$0")/install-missing.sh" $PACKAGES
