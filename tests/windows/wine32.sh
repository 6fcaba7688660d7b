# Sourced by the Windows suite's scripts. wine32_runs: whether wine can
# run 32-bit Windows programs here. wine 8's 32-bit side (wine32:i386) is
# a 32-bit Linux program: a kernel built without 32-bit support (some
# virtual machines' kernels) refuses to start it ("Exec format error"),
# and then neither SysWOW64 nor any 32-bit .exe or .dll runs, whatever is
# installed. The tests that need it then end with 77, which CTest shows as
# skipped, and say why.
wine32_runs() {
	/usr/lib/wine/wine --version >/dev/null 2>&1
}
wine32_skip_note() {
	echo "skipped: wine cannot run 32-bit programs on this machine" \
		"(/usr/lib/wine/wine: $( (/usr/lib/wine/wine --version 2>&1 || true) | sed -n '1s/.*: //p'))" >&2
}
