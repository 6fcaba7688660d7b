#!/bin/sh
# windows_sandbox.sh TEST_EXE SANDBOX SOURCE_DIR
#
# Runs the Windows engine's tests (TEST_EXE, under wine) against the Linux
# build's afip-sandbox (SANDBOX) at https://localhost:PORT, with a
# throwaway PKI and the other key and certificate formats a shop may be
# given, all made by openssl; then has openssl verify the CMS signature the
# engine wrote. Fails when the Linux build has no sandbox.
set -eu
exe=$1
sandbox=$2
src=$3
if [ -z "$sandbox" ] || [ ! -x "$sandbox" ]; then
	echo "the Linux build's sandbox ${sandbox:-(the Linux build is not configured)}" \
		"is not built: scripts/test-windows.sh builds it" >&2
	exit 1
fi
work=$(mktemp -d /tmp/qorbix-win-sandbox.XXXXXX)
pid=""
cleanup() {
	[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT
pki="$work/pki"
"$src/sandbox/make-test-pki" "$pki" 20111111112
"$src/sandbox/make-test-pki" "$pki/other" 20111111112
(
	cd "$pki"
	openssl rsa -in clave.key -traditional -out clave-pkcs1.key 2>/dev/null
	openssl pkey -in clave.key -aes128 -passout pass:x -out clave-cifrada.key
	openssl pkey -in clave.key -outform DER -out clave.der
	openssl pkcs8 -topk8 -in clave.key -outform DER -passout pass:x \
		-out clave-der-cifrada.der
	openssl x509 -in certificado.crt -outform DER -out certificado.der
	openssl pkcs12 -export -in certificado.crt -inkey clave.key \
		-passout pass:x -out certificado.p12
	openssl x509 -in certificado.crt -outform DER | sha256sum >fingerprint.txt
)
mkdir -p "$work/out" "$work/state"
# The first FECompConsultar waits 5 s: the time-out test's.
"$sandbox" --listen 127.0.0.1:0 --tls-cert "$pki/server.crt" \
	--tls-key "$pki/server.key" --trust-ca "$pki/ca.crt" \
	--state "$work/state" --fault FECompConsultar:1:delay-5000 \
	>"$work/listening" 2>"$work/sandbox.log" &
pid=$!
for _ in $(seq 100); do
	grep -q '^listening on ' "$work/listening" 2>/dev/null && break
	sleep 0.1
done
port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$work/listening")
[ -n "$port" ] || { cat "$work/sandbox.log"; exit 1; }

# Wine sees the Linux root as drive Z:. The untrusted server first, in a
# process of its own (see that test).
export QORBIX_TEST_URL="https://localhost:$port"
export QORBIX_TEST_PKI="Z:$pki"
export QORBIX_TEST_OUT="Z:$work/out"
export QORBIX_TEST_STATS="Z:$work/state/stats.json"
"$src/scripts/wine-run" "$exe" --gtest_filter='*Untrusted*:*TimeOut*' </dev/null
"$src/scripts/wine-run" "$exe" --gtest_filter='-*Untrusted*:*TimeOut*' </dev/null
openssl base64 -d -A -in "$work/out/tra.cms.b64" -out "$work/out/tra.cms"
openssl cms -verify -inform DER -in "$work/out/tra.cms" -CAfile "$pki/ca.crt" \
	-out "$work/out/verified.xml"
cmp "$work/out/tra.xml" "$work/out/verified.xml"
# The signer's certificate travels inside the signature.
openssl cms -cmsout -print -inform DER -in "$work/out/tra.cms" |
	grep -q "serialNumber=CUIT 20111111112"
echo "openssl cms -verify: the engine's signature holds"
