"""State on disk: what was authorised stays authorised across a stop, a
crash and a restart."""
import os
import signal
import socket
import ssl
import subprocess
import time
import unittest

from harness import FEV1, SANDBOX, WSFE_PATH, SandboxCase, voucher, wsfe_envelope


class RestartTest(SandboxCase):
    def test_vouchers_and_ticket_survive_a_clean_stop(self):
        ticket = self.sb.ticket()
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))
        cae = self.assertGranted(self.sb.authorise(ticket, voucher(2)))
        self.assertEqual(self.sb.stop(), 0)
        self.assertIn("stopped", self.sb.stderr())

        self.sb = self.start()
        self.assertEqual(self.sb.last_number(ticket), 2)  # same ticket still valid
        self.assertEqual(self.sb.consult(ticket, 2).text("ResultGet/CodAutorizacion"), cae)
        self.assertObs(self.sb.authorise(ticket, voucher(2)), 10016)
        self.assertGranted(self.sb.authorise(ticket, voucher(3)))

    def test_answered_voucher_survives_a_crash(self):
        ticket = self.sb.ticket()
        cae = self.assertGranted(self.sb.authorise(ticket, voucher(1)))
        self.sb.proc.send_signal(signal.SIGKILL)
        self.sb.proc.wait()
        self.sb = self.start()
        self.assertEqual(self.sb.last_number(ticket), 1)
        self.assertEqual(self.sb.consult(ticket, 1).text("ResultGet/CodAutorizacion"), cae)

    def test_sigterm_stops_whatever_the_clients_do(self):
        # stop() fails the test when the sandbox outlives its wait.
        self.restart("--fault", "FEDummy:1:delay-60000")
        silent = socket.create_connection(("127.0.0.1", self.sb.port))  # no handshake
        tls = ssl.create_default_context(cafile=self.pki.ca)
        tls.check_hostname = False
        halfway = tls.wrap_socket(socket.create_connection(("127.0.0.1", self.sb.port)))
        halfway.sendall(b"POST " + WSFE_PATH.encode() + b" HTTP/1.1\r\nContent-Length: 99\r\n")
        held = subprocess.Popen(["curl", "-sS", "--cacert", self.pki.ca, "--data-binary",
                                 wsfe_envelope("FEDummy", ""), "-H",
                                 f'SOAPAction: "{FEV1}FEDummy"', self.sb.url + WSFE_PATH],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while "fault delay" not in self.sb.stderr() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.sb.stop(), 0)
        self.assertFalse(self.sb.hung)
        self.assertIn("afip-sandbox: stopped, 1 busy connection(s) cut", self.sb.stderr())
        held.wait()
        silent.close()
        halfway.close()

    def test_one_sandbox_per_state_folder(self):
        p = subprocess.run([SANDBOX, "--tls-cert", self.pki.path("server.crt"),
                            "--tls-key", self.pki.path("server.key"), "--trust-ca", self.pki.ca,
                            "--state", self.state], capture_output=True, text=True, timeout=10)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, "")
        self.assertIn("in use", p.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.state, "sandbox.db")))


if __name__ == "__main__":
    unittest.main()
