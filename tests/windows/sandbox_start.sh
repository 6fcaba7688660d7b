# Sourced by the Windows suite's scripts: sandbox_start SANDBOX SOURCE_DIR
# WORK makes a throwaway PKI in WORK/pki (CUIT 20111111112), starts the
# Linux build's afip-sandbox on it with its state in WORK/state, and sets
# sandbox_pid and sandbox_url (https://localhost:PORT, the name the
# sandbox's certificate carries). The caller kills sandbox_pid.
sandbox_start() {
	if [ -z "$1" ] || [ ! -x "$1" ]; then
		echo "the Linux build's sandbox ${1:-(not configured)} is not built:" \
			"scripts/test-windows.sh builds it" >&2
		return 1
	fi
	"$2/sandbox/make-test-pki" "$3/pki" 20111111112 >/dev/null
	mkdir -p "$3/state"
	"$1" --listen 127.0.0.1:0 --tls-cert "$3/pki/server.crt" \
		--tls-key "$3/pki/server.key" --trust-ca "$3/pki/ca.crt" \
		--state "$3/state" >"$3/listening" 2>"$3/sandbox.log" &
	sandbox_pid=$!
	for _ in $(seq 100); do
		grep -q '^listening on ' "$3/listening" 2>/dev/null && break
		sleep 0.1
	done
	port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$3/listening")
	[ -n "$port" ] || { cat "$3/sandbox.log"; return 1; }
	sandbox_url="https://localhost:$port"
}
