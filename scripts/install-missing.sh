#!/bin/sh
# install-missing.sh PACKAGE...: installs, as root, those of the Debian
# packages named that are not installed. Packages already there are left
# alone: reinstalling may pull a newer glibc.
set -e
if [ "$(id -u)" -ne 0 ]; then
  echo "$(basename "$0"): run as root (or with sudo)" >&2
  exit 1
fi
missing=""
for p in "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
