#!/bin/sh
# late_binding.sh DLL SANDBOX SOURCE_DIR
#
# qorbix.dll (DLL) as a late-bound caller uses it: registered with
# regsvr32 in a folder of its own, then late_binding.vbs under wine's
# cscript logs in to the Linux build's afip-sandbox (SANDBOX) and gets a
# CAE, which the sandbox must then hold. Registered for the machine: wine 8
# reads no per-user class (docs/windows.md).
set -eu
dll=$1
sandbox=$2
src=$3
if [ -z "$sandbox" ] || [ ! -x "$sandbox" ]; then
	echo "the Linux build's sandbox ${sandbox:-(not configured)} is not built:" \
		"scripts/test-windows.sh builds it" >&2
	exit 1
fi
work=$(mktemp -d /tmp/qorbix-late-binding.XXXXXX)
pid=""
wine() { "$src/scripts/wine-run" "$@" </dev/null; }
cleanup() {
	wine regsvr32 /s /u "Z:$work/app/qorbix.dll" >/dev/null 2>&1 || true
	[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT
"$src/sandbox/make-test-pki" "$work/pki" 20111111112 >/dev/null
mkdir -p "$work/app" "$work/state" "$work/tickets"
cp "$dll" "$work/app/qorbix.dll"
"$sandbox" --listen 127.0.0.1:0 --tls-cert "$work/pki/server.crt" \
	--tls-key "$work/pki/server.key" --trust-ca "$work/pki/ca.crt" \
	--state "$work/state" >"$work/listening" 2>"$work/sandbox.log" &
pid=$!
for _ in $(seq 100); do
	grep -q '^listening on ' "$work/listening" 2>/dev/null && break
	sleep 0.1
done
port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$work/listening")
[ -n "$port" ] || { cat "$work/sandbox.log"; exit 1; }

wine regsvr32 /s "Z:$work/app/qorbix.dll"
# The type library is registered with the classes, naming this DLL.
wine reg query 'HKLM\Software\Classes\TypeLib\{1B64A642-3752-4509-8CE0-BF775086797D}\1.0\0\win64' \
	2>/dev/null | tr -d '\r' | tr '\\' / | grep -qiF "$work/app/qorbix.dll" ||
	{ echo "qorbix.dll's type library is not registered" >&2; exit 1; }
url="https://localhost:$port"
export QORBIX_CA_FILE="Z:$work/pki/ca.crt"
export QORBIX_TA_CACHE="Z:$work/tickets"
status=0
wine cscript //nologo "Z:$src/tests/windows/late_binding.vbs" \
	"Z:$work/pki/certificado.crt" "Z:$work/pki/clave.key" \
	"$url/ws/services/LoginCms" "$url/wsfev1/service.asmx" 20111111112 \
	>"$work/out" 2>&1 || status=$?
out=$(tr -d '\r' <"$work/out")
echo "$out"
[ "$status" -eq 0 ] || { echo "cscript ended with $status" >&2; cat "$work/sandbox.log"; exit 1; }
cae=$(echo "$out" | sed -n 's/^CAE \([0-9]\{14\}\) \([0-9]\{8\}\) [0-9]*$/\1/p')
[ -n "$cae" ] || { echo "no CAE in the script's output" >&2; exit 1; }
echo "$out" | grep -q '^ERR .\+' || { echo "no error text" >&2; exit 1; }
# The sandbox holds the voucher under that CAE.
grep -rqa "$cae" "$work/state" || { echo "the sandbox holds no CAE $cae" >&2; exit 1; }
echo "late binding: CAE $cae from cscript"
