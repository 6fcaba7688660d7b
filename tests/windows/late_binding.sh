#!/bin/sh
# late_binding.sh DLL64 DLL32 SANDBOX SOURCE_DIR
#
# qorbix.dll as late-bound callers of both bitnesses use it: the 64-bit
# (DLL64) and the 32-bit (DLL32) copy, each in a folder of its own and
# registered by the regsvr32 of its bitness; then late_binding.vbs, under
# wine's 64-bit cscript (System32) and 32-bit cscript (SysWOW64), logs in
# to the Linux build's afip-sandbox (SANDBOX) and gets a CAE, which the
# sandbox must then hold. Each host can load only its own bitness's copy.
# Registered for the machine: wine 8 reads no per-user class (the README's
# Windows section).
set -eu
dll64=$1
dll32=$2
sandbox=$3
src=$4
work=$(mktemp -d /tmp/qorbix-late-binding.XXXXXX)
sandbox_pid=""
wine() { "$src/scripts/wine-run" "$@" </dev/null; }
system32='C:\windows\system32'
syswow64='C:\windows\syswow64'
cleanup() {
	wine "$system32\\regsvr32.exe" /s /u "Z:$work/app64/qorbix.dll" >/dev/null 2>&1 || true
	wine "$syswow64\\regsvr32.exe" /s /u "Z:$work/app32/qorbix.dll" >/dev/null 2>&1 || true
	[ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT
. "$src/tests/windows/sandbox_start.sh"
sandbox_start "$sandbox" "$src" "$work"
mkdir -p "$work/app64" "$work/app32" "$work/tickets"
cp "$dll64" "$work/app64/qorbix.dll"
cp "$dll32" "$work/app32/qorbix.dll"
wine "$system32\\regsvr32.exe" /s "Z:$work/app64/qorbix.dll"
wine "$syswow64\\regsvr32.exe" /s "Z:$work/app32/qorbix.dll"
# The type library is registered with the classes, each bitness naming
# its own DLL under the same version key.
typelib='HKLM\Software\Classes\TypeLib\{1B64A642-3752-4509-8CE0-BF775086797D}\1.0\0'
for bits in 64 32; do
	wine reg query "$typelib\\win$bits" /reg:$bits 2>/dev/null | tr -d '\r' | tr '\\' / |
		grep -qiF "$work/app$bits/qorbix.dll" ||
		{ echo "the $bits-bit type library is not registered" >&2; exit 1; }
done
export QORBIX_CA_FILE="Z:$work/pki/ca.crt"
export QORBIX_TA_CACHE="Z:$work/tickets"
for host in "$system32" "$syswow64"; do
	status=0
	wine "$host\\cscript.exe" //nologo "Z:$src/tests/windows/late_binding.vbs" \
		"Z:$work/pki/certificado.crt" "Z:$work/pki/clave.key" \
		"$sandbox_url/ws/services/LoginCms" "$sandbox_url/wsfev1/service.asmx" 20111111112 \
		>"$work/out" 2>&1 || status=$?
	out=$(tr -d '\r' <"$work/out")
	echo "$out"
	[ "$status" -eq 0 ] || { echo "$host\\cscript ended with $status" >&2; cat "$work/sandbox.log"; exit 1; }
	cae=$(echo "$out" | sed -n 's/^CAE \([0-9]\{14\}\) \([0-9]\{8\}\) [0-9]*$/\1/p')
	[ -n "$cae" ] || { echo "no CAE in the script's output" >&2; exit 1; }
	echo "$out" | grep -q '^ERR .\+' || { echo "no error text" >&2; exit 1; }
	# The sandbox holds the voucher under that CAE.
	grep -rqa "$cae" "$work/state" || { echo "the sandbox holds no CAE $cae" >&2; exit 1; }
	echo "late binding: CAE $cae from $host\\cscript"
done
