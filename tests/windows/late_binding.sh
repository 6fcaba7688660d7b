#!/bin/sh
# late_binding.sh DLL BITS SANDBOX SOURCE_DIR
#
# qorbix.dll (DLL, of BITS 64 or 32) as a late-bound caller of that
# bitness uses it: registered for the machine by the regsvr32 of its
# bitness, in a folder of its own; then late_binding.vbs, under wine's
# cscript of the same bitness (System32's or SysWOW64's), logs in to the
# Linux build's afip-sandbox (SANDBOX) and gets a CAE, which the sandbox
# must then hold. A host loads only its own bitness's DLL. Registered for
# the machine: wine 8 reads no per-user class (docs/windows.md). The 32-bit run ends with 77 (skipped) where wine runs no
# 32-bit program (wine32.sh). late_binding_fex.vbs then does the same
# with Qorbix.Cowsfex for an export invoice.
set -eu
dll=$1
bits=$2
sandbox=$3
src=$4
. "$src/tests/windows/wine32.sh"
if [ "$bits" = 32 ]; then
	wine32_runs || { wine32_skip_note; exit 77; }
	system='C:\windows\syswow64'
else
	system='C:\windows\system32'
fi
work=$(mktemp -d /tmp/qorbix-late-binding.XXXXXX)
sandbox_pid=""
wine() { "$src/scripts/wine-run" "$@" </dev/null; }
cleanup() {
	wine "$system\\regsvr32.exe" /s /u "Z:$work/app/qorbix.dll" >/dev/null 2>&1 || true
	[ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT
. "$src/tests/windows/sandbox_start.sh"
sandbox_start "$sandbox" "$src" "$work"
mkdir -p "$work/app" "$work/tickets"
cp "$dll" "$work/app/qorbix.dll"
wine "$system\\regsvr32.exe" /s "Z:$work/app/qorbix.dll"
# The type library is registered with the classes, naming this DLL under
# its bitness's key.
wine reg query "HKLM\\Software\\Classes\\TypeLib\\{1B64A642-3752-4509-8CE0-BF775086797D}\\1.0\\0\\win$bits" \
	/reg:$bits 2>/dev/null | tr -d '\r' | tr '\\' / | grep -qiF "$work/app/qorbix.dll" ||
	{ echo "qorbix.dll's type library is not registered" >&2; exit 1; }
export QORBIX_CA_FILE="Z:$work/pki/ca.crt"
export QORBIX_TA_CACHE="Z:$work/tickets"
status=0
wine "$system\\cscript.exe" //nologo "Z:$src/tests/windows/late_binding.vbs" \
	"Z:$work/pki/certificado.crt" "Z:$work/pki/clave.key" \
	"$sandbox_url/ws/services/LoginCms" "$sandbox_url/wsfev1/service.asmx" 20111111112 \
	>"$work/out" 2>&1 || status=$?
out=$(tr -d '\r' <"$work/out")
echo "$out"
[ "$status" -eq 0 ] || { echo "cscript ended with $status" >&2; cat "$work/sandbox.log"; exit 1; }
cae=$(echo "$out" | sed -n 's/^CAE \([0-9]\{14\}\) \([0-9]\{8\}\) [0-9]*$/\1/p')
[ -n "$cae" ] || { echo "no CAE in the script's output" >&2; exit 1; }
echo "$out" | grep -q '^ERR .\+' || { echo "no error text" >&2; exit 1; }
# The sandbox holds the voucher under that CAE.
grep -rqa "$cae" "$work/state" || { echo "the sandbox holds no CAE $cae" >&2; exit 1; }
echo "late binding: CAE $cae from $system\\cscript ($bits bits)"

# The export-invoice class, the same way, against the sandbox's WSFEXv1.
status=0
wine "$system\\cscript.exe" //nologo "Z:$src/tests/windows/late_binding_fex.vbs" \
	"Z:$work/pki/certificado.crt" "Z:$work/pki/clave.key" \
	"$sandbox_url/ws/services/LoginCms" "$sandbox_url/wsfexv1/service.asmx" 20111111112 \
	>"$work/out" 2>&1 || status=$?
out=$(tr -d '\r' <"$work/out")
echo "$out"
[ "$status" -eq 0 ] || { echo "cscript ended with $status" >&2; cat "$work/sandbox.log"; exit 1; }
fex=$(echo "$out" | sed -n 's/^FEX \([0-9]\{14\}\) \([0-9]\{8\}\) [0-9]*$/\1/p')
[ -n "$fex" ] || { echo "no export CAE in the script's output" >&2; exit 1; }
grep -rqa "$fex" "$work/state" || { echo "the sandbox holds no CAE $fex" >&2; exit 1; }
echo "late binding: export CAE $fex from $system\\cscript ($bits bits)"
