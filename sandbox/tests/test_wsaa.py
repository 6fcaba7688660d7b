"""LoginCms: a signed TRA in, a ticket out, and every refusal."""
import base64
import datetime
import time
import unittest
import xml.etree.ElementTree as ET

from harness import (CUIT, WSAA_PATH, Pki, SandboxCase, ar_now, auth, login_envelope,
                     sign_cms, text, tra)


class LoginTest(SandboxCase):
    def test_grants_a_ticket_bound_to_the_certificates_cuit(self):
        a = self.sb.login()
        self.assertEqual(a.status, 200, a.body)
        inner = ET.fromstring(a.text("loginCmsReturn"))
        self.assertEqual(inner.tag, "loginTicketResponse")
        self.assertRegex(text(inner, "token"), r"^[A-Za-z0-9+/=]{100,}$")
        self.assertRegex(text(inner, "sign"), r"^[A-Za-z0-9+/=]{40,}$")
        self.assertIn("CUIT " + CUIT, text(inner, "destination"))
        gen = datetime.datetime.fromisoformat(text(inner, "generationTime"))
        exp = datetime.datetime.fromisoformat(text(inner, "expirationTime"))
        self.assertEqual(exp - gen, datetime.timedelta(hours=12))
        self.assertLess(abs((gen - ar_now()).total_seconds()), 60)
        # The ticket works for WSFEv1 with that CUIT.
        ticket = (text(inner, "token"), text(inner, "sign"))
        self.assertEqual(self.sb.last_number(ticket), 0)

    def test_refusals(self):
        other = Pki(self.tmp + "/other-ca")
        expired = self.pki.issue("expired", CUIT, "20200101000000Z", "20200201000000Z")
        cases = [
            ("untrusted CA", dict(cert=other.cert, key=other.key),
             "cms.cert.untrusted", "Certificado no emitido por AC de confianza"),
            ("expired certificate", dict(cert=expired[0], key=expired[1]), "cms.cert.expired", None),
            ("expired TRA", dict(generated=-1200, expires=-600), "xml.expirationTime.expired", None),
            ("TRA from the future", dict(generated=3600, expires=7200),
             "xml.generationTime.invalid", None),
            ("TRA over 24 hours", dict(generated=-60, expires=25 * 3600),
             "xml.expirationTime.invalid", None),
            ("unknown service", dict(service="wsfex-nope"), "coe.notAuthorized", None),
        ]
        for name, kw, code, message in cases:
            with self.subTest(name):
                self.assertFault(self.sb.login(**kw), code, message)
        # A CMS that is not one, or whose content is detached, is bad.
        bad_bodies = {
            "not base64": "!!!not base64!!!",
            "not a CMS": "aGVsbG8gd29ybGQ=",
            "detached": sign_cms(tra(), self.pki.cert, self.pki.key, detached=True),
        }
        for name, cms in bad_bodies.items():
            with self.subTest(name):
                a = self.sb.post(WSAA_PATH, login_envelope(cms), soapaction='""')
                self.assertFault(a, "cms.bad")
        # None of the refusals used up the certificate's one login.
        self.assertEqual(self.sb.login().status, 200)

    def test_clock_offset_skews_the_services_clock(self):
        """A client whose clock disagrees with the service's meets the
        refusals AFIP gives for it."""
        cases = [("-3600", "xml.generationTime.invalid"),
                 ("3600", "xml.expirationTime.expired")]
        for offset, code in cases:
            with self.subTest(offset=offset):
                sb = self.start("--clock-offset", offset, state=self.state + offset)
                self.assertFault(sb.login(), code)
        # Within the margins, the ticket carries the service's time.
        sb = self.start("--clock-offset", "60", state=self.state + "-60")
        inner = ET.fromstring(sb.login().text("loginCmsReturn"))
        gen = datetime.datetime.fromisoformat(text(inner, "generationTime"))
        self.assertLess(abs((gen - ar_now()).total_seconds() - 60), 10)

    def test_tampered_tra_is_bad(self):
        cms = sign_cms(tra(), self.pki.cert, self.pki.key)
        der = bytearray(base64.b64decode(cms))
        i = der.find(b"<service>wsfe")
        der[i + 9] ^= 0x01  # "wsfe" -> "vsfe" inside the signed content
        a = self.sb.post(WSAA_PATH, login_envelope(base64.b64encode(der).decode()),
                         soapaction='""')
        self.assertFault(a, "cms.bad")

    def test_certificate_without_cuit_is_bad(self):
        cert, key = self.pki.issue("nocuit", "not a cuit")
        self.assertFault(self.sb.login(cert=cert, key=key), "cms.bad")

    def test_second_login_refused_while_ticket_valid(self):
        self.assertEqual(self.sb.login().status, 200)
        self.assertFault(self.sb.login(), "coe.alreadyAuthenticated",
                         "El CEE ya posee un TA valido para el acceso al WSN solicitado")
        # Another certificate, even for the same CUIT, is another computer.
        cert, key = self.pki.issue("second", CUIT)
        self.assertEqual(self.sb.login(cert=cert, key=key).status, 200)
        # The refusal survives a restart: tickets are state.
        self.restart()
        self.assertFault(self.sb.login(), "coe.alreadyAuthenticated")

    def test_allow_relogin(self):
        self.restart("--allow-relogin")
        first = self.sb.ticket()
        second = self.sb.ticket()
        self.assertNotEqual(first, second)
        for t in (first, second):
            self.assertEqual(self.sb.last_number(t), 0)

    def test_ticket_expires(self):
        self.restart("--ticket-lifetime", "2")
        ticket = self.sb.ticket()
        self.assertEqual(self.sb.last_number(ticket), 0)
        time.sleep(3)
        a = self.sb.last(ticket)
        self.assertEqual(a.text("Errors/Err/Code"), "600", a.body)
        # Once expired, the certificate may log in again.
        self.assertEqual(self.sb.login().status, 200)

    def test_ticket_is_bound_to_its_cuit(self):
        ticket = self.sb.ticket()
        a = self.sb.last(ticket, cuit="20999999990")
        self.assertEqual(a.text("Errors/Err/Code"), "601", a.body)
        for bad in [(ticket[0], "AAAA" + ticket[1][4:]), ("bogus", ticket[1]), ("", "")]:
            with self.subTest(bad=bad[0][:8]):
                a = self.sb.last(bad)
                self.assertEqual(a.text("Errors/Err/Code"), "600", a.body)
                self.assertEqual(a.text("CbteNro"), "0")
        for op, inner in [("FECAESolicitar", ""), ("FECompConsultar", "")]:
            with self.subTest(op=op):
                a = self.sb.wsfe(op, auth(ticket, "20999999990") + inner)
                self.assertEqual(a.text("Errors/Err/Code"), "601", a.body)


if __name__ == "__main__":
    unittest.main()
