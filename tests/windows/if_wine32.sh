#!/bin/sh
# if_wine32.sh SOURCE_DIR COMMAND...: runs COMMAND when wine runs 32-bit
# programs here, and otherwise ends with 77 (skipped) saying why.
src=$1
shift
. "$src/tests/windows/wine32.sh"
wine32_runs || { wine32_skip_note; exit 77; }
exec "$@"
