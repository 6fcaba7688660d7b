#!/bin/sh
# installer_test.sh SETUP NSI SANDBOX SOURCE_DIR
#
# The installer (SETUP, vandrel-<version>-setup.exe) as an integrator's
# script runs it, under wine, in the build's prefix:
#   1. an older build (NSI made again with version 0.9.0) installs
#      silently into a folder with a blank and an "ñ", registers the
#      component for the user, and aut from that folder gets a CAE from
#      the Linux build's sandbox;
#   2. SETUP installs over it, silently, without /D: it lands in the same
#      folder, keeps every file of the shop's as it was, and aut gets the
#      next CAE;
#   3. its uninstaller (/S) takes the program's files, the Start-menu
#      entries, its Uninstall entry and the user's class keys of both
#      bitnesses, and leaves every file of the shop's as it was.
# The installer is a 32-bit program. Where wine runs none (wine32.sh),
# both installers are made again as 64-bit programs from the same script
# (TARGET=amd64-unicode): everything above still runs, but the 32-bit
# qorbix.dll cannot be registered there, which the installer must then say
# with its exit code 2.
set -eu
setup=$1
nsi=$2
sandbox=$3
src=$4
work=$(mktemp -d /tmp/vandrel-installer.XXXXXX)
sandbox_pid=""
wine() { "$src/scripts/wine-run" "$@" </dev/null; }
fail() {
	printf 'installer: %s\n' "$*" >&2
	exit 1
}
cleanup() {
	[ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
	wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\vandrel' /f >/dev/null 2>&1 || true
	rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8
. "$src/tests/windows/sandbox_start.sh"
. "$src/tests/windows/wine32.sh"
sandbox_start "$sandbox" "$src" "$work"

dir="$work/Caja Rápida ñandú"
windir="Z:$(echo "$dir" | tr / '\\')"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\vandrel'
clsid='{687598D0-D442-4C8F-A89D-B817EFB62C7E}'
# A text value as the registry holds it, through reg export (UTF-16):
# reg query writes the console's OEM code page, which would garble the
# folder's "ñ". NAME is @ for the key's default value.
reg_value() { # reg_value KEY NAME [/reg:64|/reg:32]: the value's text, or nothing
	rm -f "$work/value.reg"
	wine reg export "$1" "Z:$work/value.reg" /y ${3:-/reg:64} >/dev/null 2>&1 || return 0
	name="\"$2\""
	[ "$2" = @ ] && name=@
	iconv -f UTF-16 -t UTF-8 "$work/value.reg" | tr -d '\r' |
		sed -n "s/^$name=\"\(.*\)\"\$/\1/p" | sed 's/\\\\/\\/g'
}
class_server() { # class_server /reg:64|/reg:32
	reg_value "HKCU\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" @ "$1"
}
# The shop's files: everything in the folder but the program's own.
shop_files() {
	(cd "$dir" && find . -type f ! -name vandrel.exe ! -name registrar.exe \
		! -name qorbix.dll ! -name GUIA.html ! -name LEAME.txt ! -name desinstalar.exe \
		-exec sha256sum {} + | sort -k2)
}

# An aut run of one invoice from the installed folder, as the calling
# application starts it there.
aut() { # aut NUMBER
	cat >"$work/rows.json" <<-EOF
		{"fact_e": [{"tipo_comp": 6, "pos": 1, "nro": $1, "cuit": 0, "tipodoc": 99,
		  "fecha": "$(TZ=ART3 date +%Y%m%d)", "total": 0, "parcial": 100, "iva": 21}]}
	EOF
	/usr/bin/python3 "$src/tests/support/make_tables.py" "$dir" "$work/rows.json"
	(cd "$dir" && QORBIX_CA_FILE="Z:$work/pki/ca.crt" VANDREL_WSAA_TEST_HOST="$sandbox_url" \
		VANDREL_WSFE_TEST_HOST="$sandbox_url" QORBIX_TA_CACHE="Z:$work/tickets" \
		"$src/scripts/wine-run" "$windir\\vandrel.exe" aut -cuit 20111111112 -salida "r$1.txt" \
		</dev/null >"$work/aut$1.out" 2>&1) || { cat "$work/aut$1.out"; fail "aut $1 failed"; }
	/usr/bin/python3 "$src/tests/support/read_table.py" "$dir/fact_e.dbf" >"$work/fact_e$1" 2>&1 || true
	grep -Eq '[0-9]{14}' "$work/fact_e$1" ||
		{ cat "$work/aut$1.out" "$work/fact_e$1"; fail "no CAE in fact_e after aut $1"; }
}

build=$(dirname "$setup")
version=$(basename "$setup" | sed 's/vandrel-\(.*\)-setup.exe/\1/')
target=""
expected=0
if ! wine32_runs; then
	wine32_skip_note
	echo "installer: running 64-bit builds of the installer; the 32-bit qorbix.dll stays unregistered" >&2
	target=-DTARGET=amd64-unicode
	expected=2
fi
make_setup() { # make_setup VERSION NSI OUT
	makensis -V1 -INPUTCHARSET UTF8 -DVERSION="$1" $target -X"SetCompressor /FINAL zlib" \
		-DDIST64="$build/dist" -DDIST32="$build/dist32" -DSTAGE="$build/package" \
		-DOUTFILE="$3" "$2" >/dev/null
}
# Through cmd, as an integrator's script types it: /D= last and unquoted,
# blanks and all (wine would quote an argument with a blank, and NSIS
# takes /D= only unquoted).
run_setup() { # run_setup SETUP ARGS
	status=0
	wine cmd.exe /c "Z:$(echo "$1" | tr / '\\') $2" || status=$?
	[ "$status" = "$expected" ] || fail "$1 ended with $status, not $expected"
}

# 1. The older build, into the folder named.
sed -e '/^!insertmacro CheckVersion/d' "$nsi" >"$work/older.nsi"
make_setup 0.9.0 "$work/older.nsi" "$work/older-setup.exe"
[ -z "$target" ] || make_setup "$version" "$nsi" "$work/vandrel-$version-setup.exe"
[ -z "$target" ] || setup="$work/vandrel-$version-setup.exe"
run_setup "$work/older-setup.exe" "/S /D=$windir"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = 0.9.0 ] || fail "no Uninstall entry of 0.9.0"
cp "$work/pki/certificado.crt" "$work/pki/clave.key" "$dir/"
aut 1
mkdir -p "$dir/caea" && echo "a CAEA of the shop's" >"$dir/caea/store"
before=$(shop_files)

# 2. This build over it.
run_setup "$setup" /S
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
	fail "the Uninstall entry does not carry this version"
[ "$(reg_value "$uninstall_key" InstallLocation)" = "$windir" ] || fail "installed elsewhere than $windir"
reg_value "$uninstall_key" UninstallString | grep -qF "$windir\\desinstalar.exe" || fail "no UninstallString"
[ "$(shop_files)" = "$before" ] || fail "the update changed the shop's files"
[ "$(class_server /reg:64)" = "$windir\\qorbix.dll" ] || fail "64-bit not registered for the user"
[ -n "$target" ] || [ "$(class_server /reg:32)" = "$windir\\32bits\\qorbix.dll" ] ||
	fail "32-bit not registered for the user"
[ -f "$dir/32bits/qorbix.dll" ] || fail "no 32-bit qorbix.dll"
menu="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/vandrel"
for entry in "Registrar QORBIX" "Guía de vandrel" "Carpeta de vandrel"; do
	[ -f "$menu/$entry.lnk" ] || fail "no Start-menu entry $entry"
done
aut 2
grep -q "$(sed -n 's/.*\([0-9]\{14\}\).*/\1/p' "$work/fact_e1" | head -1)" "$dir/vandrel-cae.log" ||
	fail "vandrel-cae.log lost the first CAE"

# 3. The uninstaller, as the Uninstall entry starts it: it copies itself
# away and returns at once, so its last step is waited for.
before=$(shop_files)
wine "$windir\\desinstalar.exe" /S || fail "the uninstaller failed ($?)"
for _ in $(seq 150); do
	wine reg query "$uninstall_key" >/dev/null 2>&1 || break
	sleep 0.2
done
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the Uninstall entry stays"
for f in vandrel.exe registrar.exe qorbix.dll 32bits/qorbix.dll GUIA.html desinstalar.exe; do
	[ ! -e "$dir/$f" ] || fail "the uninstaller left $f"
done
[ ! -e "$menu" ] || fail "the Start-menu entries stay"
[ "$(shop_files)" = "$before" ] || fail "the uninstaller touched the shop's files"
[ -z "$(class_server /reg:64)$(class_server /reg:32)" ] || fail "class keys stay"
for view in /reg:64 /reg:32; do
	wine reg query 'HKCU\Software\Classes\Qorbix.Cowsfev1' $view >/dev/null 2>&1 &&
		fail "the ProgID stays ($view)"
done
printf "installer: installed over 0.9.0 in %s, two CAEs, uninstalled leaving %s files of the shop's\n" "$windir" "$(echo "$before" | wc -l)"
