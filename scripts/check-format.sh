#!/bin/sh
# Fails on any C++ source of the tree that differs from .clang-format, and
# names it. Fix with: clang-format -i FILE
#
#     scripts/check-format.sh [SOURCE_DIR]
set -e
cd "${1:-$(dirname "$0")/..}"
if ! command -v clang-format >/dev/null; then
  echo "check-format.sh: clang-format is not installed (scripts/install-deps.sh)" >&2
  exit 1
fi
# The tracked sources, or every source when the tree is no git checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.h' '*.hpp' '*.c' '*.cc' '*.cpp')
else
  files=$(find . -path ./build -prune -o -path './build-*' -prune -o \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print)
fi
# One run over every file; its first complaint per file names the file.
# shellcheck disable=SC2086
out=$(clang-format --dry-run $files 2>&1) || true
bad=$(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf 'not formatted: %s\n' $bad
  exit 1
fi
