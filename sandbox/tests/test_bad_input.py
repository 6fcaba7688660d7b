"""Bad input: malformed XML, unknown operations, missing SOAPAction, huge
bodies, slow and non-TLS clients. A SOAP fault or a closed connection, never
a crash, and the state unchanged."""
import os
import socket
import ssl
import subprocess
import threading
import time
import unittest

from harness import (FEV1, WSAA_PATH, WSFE_PATH, SandboxCase, auth, voucher,
                     wsfe_envelope)

ENVELOPE = '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>{}</soap:Body></soap:Envelope>'


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class BadInputTest(SandboxCase):
    flags = ("--read-timeout", "2")

    def setUp(self):
        super().setUp()
        self.ticket = self.sb.ticket()
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1)))

    def tearDown(self):
        # Whatever was thrown at it, the sandbox still answers and its state
        # is what it was.
        self.assertIsNone(self.sb.proc.poll(), "sandbox died")
        self.assertEqual(self.sb.last_number(self.ticket), 1)
        super().tearDown()

    def test_soap_faults(self):
        dummy = f'"{FEV1}FEDummy"'
        cases = [  # (name, path, body, soapaction, faultcode)
            ("WSFEv1 malformed XML", WSFE_PATH, "<soap:Envelope><unclosed>", dummy, "soap:Client"),
            ("WSFEv1 empty body", WSFE_PATH, "", dummy, "soap:Client"),
            ("WSFEv1 not an envelope", WSFE_PATH, f'<FEDummy xmlns="{FEV1}"/>', dummy, "soap:Client"),
            ("WSFEv1 unknown operation", WSFE_PATH,
             wsfe_envelope("FEParamGetTiposCbte", auth(self.ticket)),
             f'"{FEV1}FEParamGetTiposCbte"', "soap:Client"),
            ("WSFEv1 missing SOAPAction", WSFE_PATH, wsfe_envelope("FEDummy", ""), None, "soap:Client"),
            ("WSFEv1 SOAPAction of another operation", WSFE_PATH,
             wsfe_envelope("FEDummy", ""), f'"{FEV1}FECAESolicitar"', "soap:Client"),
            ("WSFEv1 operation outside the namespace", WSFE_PATH,
             ENVELOPE.format("<FEDummy/>"), dummy, "soap:Client"),
            ("WSFEv1 DOCTYPE with an entity", WSFE_PATH,
             '<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>' +
             wsfe_envelope("FEDummy", "&e;"), dummy, "soap:Client"),
            ("WSAA malformed XML", WSAA_PATH, "<<<", '""', "Client"),
            ("WSAA unknown operation", WSAA_PATH, ENVELOPE.format("<x:other xmlns:x='urn:x'/>"),
             '""', "Client"),
            ("WSAA missing SOAPAction", WSAA_PATH, ENVELOPE.format(""), None, "Client.NoSOAPAction"),
        ]
        for name, path, body, action, code in cases:
            with self.subTest(name):
                a = self.sb.post(path, body, soapaction=action)
                self.assertFault(a, code)
                self.assertNotIn("root:", a.body)

    def test_unknown_paths_and_methods(self):
        self.assertEqual(self.sb.post("/nowhere", "x").status, 404)
        get = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--cacert",
                              self.pki.ca, self.sb.url + WSFE_PATH], capture_output=True, text=True)
        self.assertEqual(get.stdout, "405")

    def test_huge_bodies_are_refused_without_being_read(self):
        big = os.path.join(self.state, "..", os.path.basename(self.state) + ".big")
        with open(big, "wb") as f:
            f.truncate(100 * 1000 * 1000)
        declared = self.sb.post(WSFE_PATH, None, curl_args=("-T", big, "-X", "POST"))
        self.assertEqual(declared.status, 413)
        chunked = self.sb.post(WSFE_PATH, None, curl_args=(
            "-T", big, "-X", "POST", "-H", "Transfer-Encoding: chunked"))
        self.assertTrue(chunked.status == 413 or chunked.rc != 0, chunked.status)
        os.remove(big)
        self.assertLess(peak_rss_kb(self.sb.proc.pid), 60 * 1024)

    def test_slow_and_silent_clients_are_cut_off(self):
        ctx = ssl.create_default_context(cafile=self.pki.ca)
        closed_after = {}

        def client_hello():
            incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
            tls = ctx.wrap_bio(incoming, outgoing, server_hostname="localhost")
            with self.assertRaises(ssl.SSLWantReadError):
                tls.do_handshake()
            return outgoing.read()

        def trickle(name):
            # One byte every 0.25 s, never done: of a request's headers, of
            # the TLS handshake itself, or nothing at all.
            start = time.monotonic()
            raw = socket.create_connection(("127.0.0.1", self.sb.port))
            raw.settimeout(20)
            s, data = raw, b""
            if name == "request":
                s = ctx.wrap_socket(raw, server_hostname="localhost")
                s.sendall(b"POST /wsfev1/service.asmx HTTP/1.1\r\nHost: x\r\n")
                data = b"X" * 80
            elif name == "handshake":
                data = client_hello()[:-1]
            try:
                for i in range(80):
                    time.sleep(0.25)
                    if i < len(data):
                        s.sendall(data[i:i + 1])
                    elif name == "silent" and s.recv(1) == b"":
                        break
            except (OSError, ssl.SSLError):
                pass
            closed_after[name] = time.monotonic() - start
            s.close()

        threads = [threading.Thread(target=trickle, args=(n,))
                   for n in ("request", "handshake", "silent")]
        for t in threads:
            t.start()
        time.sleep(0.5)
        # Meanwhile others are served.
        self.assertEqual(self.sb.wsfe("FEDummy", "").status, 200)
        for t in threads:
            t.join()
        self.assertEqual(len(closed_after), 3)
        for name, seconds in closed_after.items():
            with self.subTest(name):
                self.assertLess(seconds, 8)

    def test_plain_http_on_the_tls_port(self):
        p = subprocess.run(["curl", "-s", "--max-time", "10", "http://127.0.0.1:%d%s" %
                            (self.sb.port, WSFE_PATH), "-d", "x"], capture_output=True)
        self.assertNotEqual(p.returncode, 0)

    def test_many_requests_on_one_connection(self):
        # curl keeps the connection for every URL given; the state is served
        # request after request on it.
        body = os.path.join(self.tmp, os.path.basename(self.state) + ".xml")
        with open(body, "w") as f:
            f.write(wsfe_envelope("FEDummy", ""))
        one = ["--cacert", self.pki.ca, "-H", f'SOAPAction: "{FEV1}FEDummy"',
               "--data-binary", "@" + body, self.sb.url + WSFE_PATH]
        args = ["curl", "-s"] + one
        for _ in range(4):
            args += ["--next"] + one
        before = self.sb.stats()
        out = subprocess.run(args, capture_output=True, text=True).stdout
        self.assertEqual(out.count("<AppServer>OK</AppServer>"), 5)
        after = self.sb.stats()
        self.assertEqual(after["tls_handshakes"] - before["tls_handshakes"], 1)
        self.assertEqual(after["calls"]["FEDummy"] - before["calls"].get("FEDummy", 0), 5)


if __name__ == "__main__":
    unittest.main()
