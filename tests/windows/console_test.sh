#!/bin/sh
# console_test.sh VANDREL_EXE WINE_RUN
#
# vandrel.exe's console: on a console (wine makes one of a terminal, which
# `script` gives it) the echo of its command line comes in Unicode, so
# "Córdoba" reaches the terminal as UTF-8, where ANSI bytes would have been
# read in the console's OEM code page ("C≤rdoba"); redirected to a pipe it
# comes in the ANSI code page (1252) with CR LF, as callers read it.
set -eu
exe=$1
wine_run=$2
work=$(mktemp -d /tmp/vandrel-console.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/vandrel.exe"
cd "$work"
LC_ALL=C.UTF-8 script -qec "'$wine_run' vandrel.exe nada -desc Córdoba" /dev/null \
	</dev/null >console.out 2>&1 || true
grep -q 'nada -desc Córdoba' console.out || {
	echo "the console did not get Unicode:" >&2
	od -c console.out | head >&2
	exit 1
}
"$wine_run" vandrel.exe nada -desc Córdoba </dev/null >pipe.out 2>/dev/null || true
printf 'nada -desc C\363rdoba\r\n' >expected
head -c "$(wc -c <expected)" pipe.out | cmp - expected || {
	echo "a pipe did not get ANSI with CR LF:" >&2
	od -c pipe.out | head >&2
	exit 1
}
echo "console: Unicode; pipe: ANSI with CR LF"
