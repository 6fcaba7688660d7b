#!/bin/sh
# The whole job, end to end, on this machine: installs what is missing (as
# root), builds, makes a throwaway PKI, starts the AFIP sandbox on loopback,
# registers the invoicing component, fills the tables with `vandrel adf` and
# `adt` as the calling application would, runs `vandrel aut`, shows the
# console, the result file, the fact_e rows with their CAE and AFIP's QR
# code of the last voucher (its URL, and the images copied to
# BUILD_DIR/demo-qr/ so that they outlive the demo's temporary folder), and
# stops the sandbox. Nothing leaves the machine.
#
# usage: scripts/demo.sh [BUILD_DIR]        (default: ./build)
set -eu
cd "$(dirname "$0")/.."
SRC=$(pwd)
BUILD=${1:-"$SRC/build"}
CUIT=20111111112

# --- install and build what the demo needs --------------------------------
if [ "$(id -u)" -eq 0 ]; then
  ./scripts/install-deps.sh
fi
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j2 --target vandrel regsvr qorbix afip-sandbox

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-demo-XXXXXX")
SANDBOX_PID=""
cleanup() {
  if [ -n "$SANDBOX_PID" ]; then
    kill -TERM "$SANDBOX_PID" 2>/dev/null || true
    wait "$SANDBOX_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

step() { printf '\n=== %s\n' "$*"; }

# --- a throwaway PKI and the sandbox -----------------------------------------
step "Throwaway PKI (CA, server certificate, issuer certificate for CUIT $CUIT)"
"$SRC/sandbox/make-test-pki" "$WORK/pki" "$CUIT" >/dev/null
ls "$WORK/pki"

step "AFIP sandbox on loopback"
"$BUILD/sandbox/afip-sandbox" --listen 127.0.0.1:0 \
  --tls-cert "$WORK/pki/server.crt" --tls-key "$WORK/pki/server.key" \
  --trust-ca "$WORK/pki/ca.crt" --state "$WORK/sandbox-state" \
  >"$WORK/sandbox.out" 2>"$WORK/sandbox.log" &
SANDBOX_PID=$!
tries=0
until grep -q '^listening on ' "$WORK/sandbox.out" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$SANDBOX_PID" 2>/dev/null; then
    echo "the sandbox did not start:" >&2
    cat "$WORK/sandbox.log" >&2
    exit 1
  fi
  sleep 0.1
done
URL=$(sed -n 's/^listening on //p' "$WORK/sandbox.out" | head -n 1)
echo "$URL"

# --- the shop's folder: vandrel, the component, certificate and key --------
APP="$WORK/shop"
mkdir -p "$APP"
cp "$BUILD"/dist/* "$APP"/
cp "$WORK/pki/certificado.crt" "$WORK/pki/clave.key" "$APP"/
export VANDREL_REGISTRY="$APP/registry"
export VANDREL_WSAA_TEST_HOST="$URL"
export VANDREL_WSFE_TEST_HOST="$URL"
export QORBIX_CA_FILE="$WORK/pki/ca.crt"
export QORBIX_TA_CACHE="$WORK/ticket-cache"

step "Register the component"
"$APP/regsvr" /s "$APP/libqorbix.so"
cat "$VANDREL_REGISTRY"

# --- the calling application's part ----------------------------------------
step "Tables, filled with vandrel adf / adt"
# fact_e also has the optional qr column, which receives each voucher's QR
# image name.
echo '{"columns": {"fact_e": "qr C(40)"}}' >"$WORK/columns.json"
/usr/bin/python3 "$SRC/tests/support/make_tables.py" "$APP" "$WORK/columns.json"
TODAY=$(TZ=America/Argentina/Buenos_Aires date +%Y%m%d 2>/dev/null || date +%Y%m%d)
cd "$APP"
# Invoice B 0001-00000001 to a final consumer: 1000 at 21 %, 200 at 10.5 %,
# and a provincial tax of 3 % on 1000.
./vandrel adf -tipo_comp 6 -pos 1 -nro 1 -tipo_doc 99 -cuit 0 -fecha "$TODAY" -parcial 1000 -iva 21
./vandrel adf -tipo_comp 6 -pos 1 -nro 1 -tipo_doc 99 -cuit 0 -fecha "$TODAY" -parcial 200 -iva 10.5
./vandrel adt -tipo_comp 6 -pos 1 -nro 1 -id 2 -base 1000 -alic 3 -desc IIBB
# Invoice B 0001-00000002: 500 at 21 % and 80 exempt.
./vandrel adf -tipo_comp 6 -pos 1 -nro 2 -tipo_doc 99 -cuit 0 -fecha "$TODAY" -parcial 500 -iva 21
./vandrel adf -tipo_comp 6 -pos 1 -nro 2 -tipo_doc 99 -cuit 0 -fecha "$TODAY" -parcial 80 -iva 0
# Invoice A 0001-00000001 to a registered business (numbered per type).
./vandrel adf -tipo_comp 1 -pos 1 -nro 1 -tipo_doc 80 -cuit 30500010912 -fecha "$TODAY" -parcial 2500 -iva 21

step "vandrel aut -cuit $CUIT -salida resultado.txt"
./vandrel aut -cuit "$CUIT" -salida resultado.txt

step "resultado.txt"
cat resultado.txt | tr -d '\r'

step "fact_e rows"
/usr/bin/python3 - "$APP/fact_e.dbf" <<'EOF'
import sys
import dbfread
rows = list(dbfread.DBF(sys.argv[1], encoding="cp1252"))
print("%-4s %-4s %-4s %-8s %8s %6s  %-14s %-8s %-26s %s" %
      ("tipo", "pos", "nro", "fecha", "parcial", "iva", "cae", "vto", "qr",
       "error"))
for r in rows:
    print("%-4s %-4s %-4s %-8s %8.2f %6.2f  %-14s %-8s %-26s %s" %
          (r["TIPO_COMP"], r["POS"], r["NRO"], r["FECHA"].strftime("%Y%m%d"),
           r["PARCIAL"], r["IVA"], r["CAE"] or "", r["VTO"] or "",
           r["QR"] or "", r["ERROR"] or ""))
EOF

step "AFIP's QR code of the last voucher"
QR_URL=$(tr -d '\r' <resultado.txt | sed -n 's/^qr=//p')
echo "URL (the qr= line of resultado.txt):"
echo "$QR_URL"
echo "The JSON object it carries in base64:"
echo "${QR_URL#*\?p=}" | base64 -d
echo
# The shop's folder goes with the demo's temporary folder: the images are
# kept under the build folder.
KEEP="$BUILD/demo-qr"
rm -rf "$KEEP"
cp -r "$APP/qr" "$KEEP"
echo "The images, one per voucher, kept after the demo in $KEEP/:"
ls "$KEEP"
# The image of the voucher the result file tells of: its name is made of
# the issuer and the voucher the JSON object names.
LAST="$KEEP/$(echo "${QR_URL#*\?p=}" | base64 -d | /usr/bin/python3 -c '
import json, sys
q = json.load(sys.stdin)
print("%d-%d-%d-%d.png" % (q["cuit"], q["tipoCmp"], q["ptoVta"], q["nroCmp"]))')"
if command -v zbarimg >/dev/null 2>&1; then
  echo "$LAST read back with zbarimg:"
  zbarimg --quiet --raw "$LAST" 2>/dev/null
fi
echo "Open it with any image viewer, e.g.: xdg-open $LAST"

step "Sandbox counters"
cat "$WORK/sandbox-state/stats.json"; echo
