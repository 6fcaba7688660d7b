#!/bin/sh
# own_prefix.sh PREFIX COMMAND...: runs COMMAND with the wine prefix PREFIX,
# made on first use, its server up for the command and ended after it.
# What registers the component changes the prefix's registry for every
# program in it; these tests do so in a prefix of their own, so that the
# other tests' registration stays as they set it.
set -e
here="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="$1"
shift
. "$here/scripts/wine-env.sh"
status=0
"$@" || status=$?
wine_env_stop
exit $status
