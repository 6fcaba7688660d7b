"""--unreachable and DIR/unreachable: AFIP down as a client meets it."""
import http.client
import os
import ssl
import time
import unittest

from harness import FEV1, WSFE_PATH, SandboxCase, voucher, wsfe_envelope

REFUSED = 7    # curl: could not connect
RESET = 56     # curl: failure receiving data (connection reset)


class OutageTest(SandboxCase):
    def switch(self, *names):
        """Writes DIR/unreachable as a test would while the sandbox runs,
        then waits for the accept loop to have seen it."""
        path = os.path.join(self.state, "unreachable")
        if names:
            with open(path + ".new", "w") as f:
                f.write("".join(n + "\n" for n in names))
            os.replace(path + ".new", path)
        elif os.path.exists(path):
            os.remove(path)
        time.sleep(0.3)

    def test_one_operation_unreachable(self):
        self.restart("--unreachable", "FECAESolicitar")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual((a.rc, a.status), (RESET, 0))
        self.assertEqual(self.sb.last_number(ticket), 0)  # nothing processed
        self.assertEqual(self.sb.wsfe("FEDummy", "").status, 200)
        self.switch()
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))

    def test_all_unreachable_refuses_connections_then_comes_back(self):
        ticket = self.sb.ticket()
        port = self.sb.port
        self.switch("all")
        for name, call in [("login", self.sb.login),
                           ("FEDummy", lambda: self.sb.wsfe("FEDummy", "")),
                           ("FECAESolicitar", lambda: self.sb.authorise(ticket, voucher(1)))]:
            with self.subTest(name):
                self.assertEqual(call().rc, REFUSED)
        self.assertEqual(self.sb.stats()["calls"].get("FECAESolicitar", 0), 0)
        self.switch()
        self.assertEqual(self.sb.port, port)
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))

    def test_all_unreachable_resets_an_open_connection(self):
        ctx = ssl.create_default_context(cafile=self.pki.ca)
        conn = http.client.HTTPSConnection("127.0.0.1", self.sb.port, context=ctx)
        headers = {"Content-Type": "text/xml; charset=utf-8",
                   "SOAPAction": f'"{FEV1}FEDummy"'}
        conn.request("POST", WSFE_PATH, wsfe_envelope("FEDummy", ""), headers)
        self.assertEqual(conn.getresponse().read().count(b"<AppServer>OK"), 1)
        self.switch("all")
        with self.assertRaises((ConnectionResetError, http.client.RemoteDisconnected)):
            conn.request("POST", WSFE_PATH, wsfe_envelope("FEDummy", ""), headers)
            conn.getresponse().read()
        conn.close()

    def test_started_unreachable(self):
        self.restart("--unreachable", "all")
        self.assertEqual(self.sb.login().rc, REFUSED)
        self.assertTrue(os.path.exists(os.path.join(self.state, "unreachable")))
        # A start without the switch clears it.
        self.restart()
        self.assertEqual(self.sb.wsfe("FEDummy", "").status, 200)


if __name__ == "__main__":
    unittest.main()
