"""--fault: lost answers, dropped connections, delays, HTTP 500 and garbage,
each on the Nth call of one operation."""
import concurrent.futures
import time
import unittest

from harness import SandboxCase, voucher

EMPTY_REPLY = 52  # curl: the server closed the connection without a word


class FaultTest(SandboxCase):
    def test_lose_answer_commits_then_closes_silently(self):
        self.restart("--fault", "FECAESolicitar:1:lose-answer")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual((a.rc, a.status, a.body), (EMPTY_REPLY, 0, ""))
        # The voucher was authorised all the same, as AFIP would have it.
        self.assertEqual(self.sb.last_number(ticket), 1)
        c = self.sb.consult(ticket, 1)
        self.assertRegex(c.text("ResultGet/CodAutorizacion"), r"^\d{14}$")
        # Resending the same voucher is refused; the next number goes through.
        self.assertObs(self.sb.authorise(ticket, voucher(1)), 10016)
        self.assertGranted(self.sb.authorise(ticket, voucher(2)))

    def test_lost_login_answer_still_counts_as_a_login(self):
        self.restart("--fault", "LoginCms:1:lose-answer")
        self.assertEqual(self.sb.login().rc, EMPTY_REPLY)
        self.assertFault(self.sb.login(), "coe.alreadyAuthenticated")

    def test_drop_closes_before_processing(self):
        self.restart("--fault", "FECAESolicitar:1:drop")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual((a.rc, a.status), (EMPTY_REPLY, 0))
        self.assertEqual(self.sb.last_number(ticket), 0)
        self.assertEqual(self.sb.consult(ticket, 1).text("Errors/Err/Code"), "602")
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))

    def test_reset_before_processing(self):
        self.restart("--fault", "FECAESolicitar:1:reset")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual((a.rc, a.status), (56, 0))  # curl: connection reset
        self.assertEqual(self.sb.last_number(ticket), 0)
        self.assertGranted(self.sb.authorise(ticket, voucher(1)))

    def test_http500_is_not_soap_and_changes_nothing(self):
        self.restart("--fault", "FECAESolicitar:1:http500")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual(a.status, 500)
        self.assertIsNone(a.fault())
        self.assertEqual(self.sb.last_number(ticket), 0)

    def test_garbage_answers_200_after_committing(self):
        self.restart("--fault", "FECAESolicitar:1:garbage")
        ticket = self.sb.ticket()
        a = self.sb.authorise(ticket, voucher(1))
        self.assertEqual(a.status, 200)
        self.assertIsNone(a.xml)
        self.assertNotEqual(a.body.strip(), "")
        self.assertEqual(self.sb.last_number(ticket), 1)

    def test_delay(self):
        self.restart("--fault", "FEDummy:1:delay-1500")
        start = time.monotonic()
        a = self.sb.wsfe("FEDummy", "")
        self.assertGreaterEqual(time.monotonic() - start, 1.5)
        self.assertEqual(a.text("AppServer"), "OK")

    def test_latency_delays_every_answer(self):
        self.restart("--latency-ms", "800")
        ticket = self.sb.ticket()
        for name, call in [("FEDummy", lambda: self.sb.wsfe("FEDummy", "")),
                           ("a refusal", lambda: self.sb.last(("x", "y"))),
                           ("a login fault", self.sb.login)]:
            with self.subTest(name):
                start = time.monotonic()
                self.assertIn(call().status, (200, 500))
                self.assertGreaterEqual(time.monotonic() - start, 0.8)
        # Parallel clients wait side by side: one after another, four would
        # take 3.2 s at least.
        start = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            numbers = list(pool.map(lambda _: self.sb.last_number(ticket), range(4)))
        self.assertEqual(numbers, [0] * 4)
        self.assertLess(time.monotonic() - start, 3.0)

    def test_counts_calls_per_operation(self):
        self.restart("--fault", "FECompUltimoAutorizado:2:drop",
                     "--fault", "FECompUltimoAutorizado:3:delay-300",
                     "--fault", "FECompUltimoAutorizado:3:http500")
        ticket = self.sb.ticket()
        self.assertEqual(self.sb.wsfe("FEDummy", "").status, 200)  # another operation
        self.assertEqual(self.sb.last_number(ticket), 0)            # call 1
        with self.assertRaises(AssertionError):                      # call 2: dropped
            self.sb.last(ticket)
        start = time.monotonic()
        with self.assertRaises(AssertionError):                      # call 3: late 500
            self.sb.last(ticket)
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        self.assertEqual(self.sb.last_number(ticket), 0)            # call 4: normal


if __name__ == "__main__":
    unittest.main()
