"""The command line, the counters, the log, and make-test-pki."""
import http.client
import json
import os
import ssl
import stat
import subprocess
import unittest

from harness import (FEV1, MAKE_TEST_PKI, SANDBOX, WSFE_PATH, SandboxCase, run, voucher,
                     wsfe_envelope)


class CommandLineTest(SandboxCase):
    def sandbox(self, *flags):
        base = ["--tls-cert", self.pki.path("server.crt"), "--tls-key", self.pki.path("server.key"),
                "--trust-ca", self.pki.ca, "--state", self.state + "-cli"]
        return subprocess.run([SANDBOX, *base, *flags], capture_output=True, text=True, timeout=10)

    def test_refuses_what_it_must(self):
        cases = [
            ("any address", ["--listen", "0.0.0.0:0"]),
            ("a LAN address", ["--listen", "192.168.1.10:8443"]),
            ("IPv6 any", ["--listen", "[::]:0"]),
            ("a host name", ["--listen", "example.com:0"]),
            ("a bad port", ["--listen", "127.0.0.1:70000"]),
            ("fault call 0", ["--fault", "FEDummy:0:drop"]),
            ("fault unknown operation", ["--fault", "FEParamGetTiposCbte:1:drop"]),
            ("fault unknown kind", ["--fault", "FEDummy:1:explode"]),
            ("fault delay without ms", ["--fault", "FEDummy:1:delay-"]),
            ("unknown flag", ["--verbose"]),
            ("clock offset not a number", ["--clock-offset", "1h"]),
            ("legacy DH with a value", ["--legacy-dh=yes"]),
            ("lose-after without K", ["--fault", "FECAESolicitar:1:lose-after-"]),
            ("latency not a number", ["--latency-ms", "fast"]),
            ("reg-x-req 0", ["--reg-x-req", "0"]),
            ("quote without value", ["--quote", "DOL"]),
            ("quote of zero", ["--quote", "DOL:0"]),
            ("quote with a comma", ["--quote", "DOL:1,5"]),
            ("point of sale 0", ["--pto-vta", "0"]),
            ("point of sale of an unknown kind", ["--pto-vta", "3:cai"]),
            ("point of sale closed on a bad date", ["--pto-vta", "3:cae:baja-2026"]),
            ("unreachable what", ["--unreachable", "everything"]),
            ("both legacy TLS modes", ["--legacy-dh", "--no-secure-renegotiation"]),
        ]
        for name, flags in cases:
            with self.subTest(name):
                p = self.sandbox(*flags)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertEqual(p.stdout, "")
                self.assertTrue(p.stderr.startswith("afip-sandbox: "))
        p = subprocess.run([SANDBOX, "--state", self.state + "-x"], capture_output=True, text=True)
        self.assertEqual(p.returncode, 2)
        self.assertIn("required", p.stderr)

    def test_usage_lists_every_option(self):
        p = self.sandbox("--verbose")
        for option in ("--tls-cert", "--tls-key", "--trust-ca", "--state", "--listen",
                       "--fault", "--allow-relogin", "--lenient-receptor", "--legacy-dh",
                       "--no-secure-renegotiation",
                       "--clock-offset", "--read-timeout", "--ticket-lifetime",
                       "--latency-ms", "--reg-x-req", "--quote", "--pto-vta",
                       "--unreachable"):
            self.assertIn(option, p.stderr)

    def test_legacy_dh_serves_only_tls12_dhe_over_1024_bits(self):
        sb = self.start("--legacy-dh", state=self.state + "-dh")
        # A client at OpenSSL's default level refuses the group, as against
        # AFIP's front ends; at level 1 it gets through, over DHE.
        p = subprocess.run(["curl", "-sS", "--cacert", self.pki.ca, sb.url + "/stats"],
                           capture_output=True, text=True)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("dh key too small", p.stderr)
        self.assertEqual(sb.wsfe("FEDummy", "", curl_args=("--ciphers", "DEFAULT@SECLEVEL=1"))
                         .status, 200)
        hello = subprocess.run(
            ["openssl", "s_client", "-connect", f"127.0.0.1:{sb.port}", "-CAfile", self.pki.ca,
             "-cipher", "DEFAULT@SECLEVEL=1"], input="", capture_output=True, text=True)
        self.assertIn("Server Temp Key: DH, 1024 bits", hello.stdout)
        self.assertRegex(hello.stdout, r"Cipher is DHE-RSA-")
        self.assertIn("Protocol  : TLSv1.2", hello.stdout)
        tls13 = subprocess.run(
            ["curl", "-sS", "--tlsv1.3", "--cacert", self.pki.ca, sb.url + "/stats"],
            capture_output=True, text=True)
        self.assertNotEqual(tls13.returncode, 0)

    def test_no_secure_renegotiation(self):
        try:
            sb = self.start("--no-secure-renegotiation", state=self.state + "-rn")
        except AssertionError as e:
            if "needs GnuTLS" in str(e):
                self.skipTest("built without GnuTLS")
            raise
        # OpenSSL 3 refuses such a server unless the client allows it, as
        # against some of AFIP's front ends.
        p = subprocess.run(["curl", "-sS", "--cacert", self.pki.ca, sb.url + "/stats"],
                           capture_output=True, text=True)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("unsafe legacy renegotiation disabled", p.stderr)
        hello = subprocess.run(
            ["openssl", "s_client", "-connect", f"127.0.0.1:{sb.port}", "-CAfile", self.pki.ca,
             "-legacy_server_connect"], input="", capture_output=True, text=True)
        self.assertIn("Secure Renegotiation IS NOT supported", hello.stdout)
        self.assertIn("Protocol  : TLSv1.2", hello.stdout)
        self.assertIn("Verify return code: 0 (ok)", hello.stdout)
        ctx = ssl.create_default_context(cafile=self.pki.ca)
        ctx.options |= 0x4  # SSL_OP_LEGACY_SERVER_CONNECT
        conn = http.client.HTTPSConnection("127.0.0.1", sb.port, context=ctx)
        conn.request("POST", WSFE_PATH, wsfe_envelope("FEDummy", ""),
                     {"Content-Type": "text/xml; charset=utf-8",
                      "SOAPAction": f'"{FEV1}FEDummy"'})
        self.assertIn(b"<AppServer>OK</AppServer>", conn.getresponse().read())
        conn.close()

    def test_listens_where_told(self):
        other = self.start("--listen", "localhost:0", state=self.state + "-2")
        self.assertNotEqual(other.port, self.sb.port)
        self.assertEqual(other.wsfe("FEDummy", "").status, 200)

    def test_counters_and_log(self):
        ticket = self.sb.ticket()
        self.sb.login()  # refused, still a call
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))
        stats = self.sb.stats()
        self.assertEqual(stats["calls"]["LoginCms"], 2)
        self.assertEqual(stats["calls"]["FECAESolicitar"], 1)
        self.assertEqual(stats["tickets_issued"], 1)
        self.assertEqual(stats["tls_handshakes"], 3)  # curl: one connection each
        served = json.loads(subprocess.run(
            ["curl", "-s", "--cacert", self.pki.ca, self.sb.url + "/stats"],
            capture_output=True, text=True).stdout)
        self.assertEqual(served["tls_handshakes"], 4)  # its own included
        self.assertEqual(served["calls"], stats["calls"])

        self.sb.stop()
        log = self.sb.stderr()
        self.assertIn("LoginCms #2", log)
        self.assertIn("coe.alreadyAuthenticated", log)
        for secret in ticket:
            self.assertNotIn(secret[:24], log)


class MakeTestPkiTest(unittest.TestCase):
    def test_makes_the_files_as_described(self):
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            run([MAKE_TEST_PKI, d, "30712345671"])
            names = sorted(n for n in os.listdir(d))
            self.assertEqual(names, sorted(["ca.crt", "ca.key", "server.crt", "server.key",
                                            "certificado.crt", "clave.key"]))
            for key in ("ca.key", "server.key", "clave.key"):
                self.assertEqual(stat.S_IMODE(os.stat(os.path.join(d, key)).st_mode), 0o600)

            def x509(name, *what):
                return run(["openssl", "x509", "-in", os.path.join(d, name), "-noout", *what],
                           text=True).stdout
            self.assertIn("serialNumber = CUIT 30712345671", x509("certificado.crt", "-subject"))
            san = x509("server.crt", "-ext", "subjectAltName")
            self.assertIn("IP Address:127.0.0.1", san)
            self.assertIn("DNS:localhost", san)
            for name in ("server.crt", "certificado.crt"):
                run(["openssl", "verify", "-CAfile", os.path.join(d, "ca.crt"),
                     os.path.join(d, name)])

    def test_refuses_a_bad_cuit(self):
        for cuit in ("2012345678", "20-12345678-9", ""):
            with self.subTest(cuit=cuit):
                p = subprocess.run([MAKE_TEST_PKI, "/tmp/never-made", cuit], capture_output=True)
                self.assertEqual(p.returncode, 2)
        self.assertFalse(os.path.exists("/tmp/never-made"))


if __name__ == "__main__":
    unittest.main()
