"""Batches in one FECAESolicitar: AFIP's order, its A/R/P header, the limit
FECompTotXRequest gives, and answers lost after some or all details."""
import unittest

from harness import SandboxCase, auth, local, text, voucher

EMPTY_REPLY = 52  # curl: the server closed the connection without a word


def details(answer):
    """(Resultado, CAE, [Obs codes]) of each FECAEDetResponse, in order."""
    return [(text(d, "Resultado"), text(d, "CAE"),
             [text(o, "Code") for o in d.iter() if local(o.tag) == "Obs"])
            for d in answer.xml.iter() if local(d.tag) == "FECAEDetResponse"]


class BatchTest(SandboxCase):
    flags = ("--reg-x-req", "5")

    def setUp(self):
        super().setUp()
        self.ticket = self.sb.ticket()

    def test_header_and_details_follow_afip_order(self):
        bad = dict(total="1.00")  # 10048
        cases = [  # (name, details as (number, kwargs), header, per-detail results)
            ("all granted", [(1, {}), (2, {}), (3, {})], "A", "AAA"),
            ("a rejection in the middle refuses the rest", [(4, {}), (5, bad), (6, {}), (7, {})],
             "P", "ARRR"),
            ("the first rejected: none", [(5, bad), (6, {})], "R", "RR"),
            ("a batch that restarts at the refused number", [(5, {}), (6, {})], "A", "AA"),
        ]
        for name, dets, header, results in cases:
            with self.subTest(name):
                a = self.sb.authorise(self.ticket, [voucher(n, **kw) for n, kw in dets])
                self.assertEqual(a.text("FeCabResp/Resultado"), header, a.body)
                self.assertEqual(a.text("FeCabResp/CantReg"), str(len(dets)))
                got = details(a)
                self.assertEqual("".join(r for r, _, _ in got), results)
                for (res, cae, codes), (n, kw) in zip(got, dets):
                    self.assertEqual(bool(cae), res == "A")
                    if res == "R" and not kw:
                        # Refused only because it no longer follows the last.
                        self.assertEqual(codes, ["10016"])
        self.assertEqual(self.sb.last_number(self.ticket), 6)
        caes = {self.sb.consult(self.ticket, n).text("ResultGet/CodAutorizacion")
                for n in range(1, 7)}
        self.assertEqual(len(caes), 6)

    def test_limit_is_reg_x_req(self):
        a = self.sb.wsfe("FECompTotXRequest", auth(self.ticket))
        self.assertEqual(a.text("FECompTotXRequestResult/RegXReq"), "5", a.body)
        a = self.sb.authorise(self.ticket, [voucher(n) for n in range(1, 7)])
        self.assertErr(a, 10004)
        self.assertEqual(self.sb.last_number(self.ticket), 0)
        a = self.sb.authorise(self.ticket, [voucher(n) for n in range(1, 6)])
        self.assertEqual(a.text("FeCabResp/Resultado"), "A", a.body)
        refused = self.sb.wsfe("FECompTotXRequest", auth(("x", "y")))
        self.assertErr(refused, 600)

    def test_default_limit_is_afips(self):
        self.restart()  # the ticket outlives the restart
        a = self.sb.wsfe("FECompTotXRequest", auth(self.ticket))
        self.assertEqual(a.text("RegXReq"), "250")
        a = self.sb.authorise(self.ticket, [voucher(n) for n in range(1, 251)])
        self.assertEqual(a.text("FeCabResp/Resultado"), "A")
        self.assertErr(self.sb.authorise(self.ticket, [voucher(n) for n in range(251, 502)]),
                       10004)

    def test_answer_lost_after_k_details(self):
        """lose-after-K: AFIP took the first K details and the answer never
        came; what it holds is what a client settles with."""
        for k in range(4):
            with self.subTest(k=k):
                self.restart("--fault", "FECAESolicitar:1:lose-after-%d" % k)
                ticket = self.ticket  # tickets outlive a restart
                base = self.sb.last_number(ticket)
                a = self.sb.authorise(ticket, [voucher(base + n) for n in (1, 2, 3)])
                self.assertEqual((a.rc, a.body), (EMPTY_REPLY, ""))
                self.assertEqual(self.sb.last_number(ticket), base + min(k, 3))
                for n in (1, 2, 3):
                    c = self.sb.consult(ticket, base + n)
                    if n <= k:
                        self.assertRegex(c.text("ResultGet/CodAutorizacion"), r"^\d{14}$")
                    else:
                        self.assertEqual(c.text("Errors/Err/Code"), "602")
        # A refused detail among the first K stops nothing else but itself.
        self.restart("--fault", "FECAESolicitar:1:lose-after-2")
        base = self.sb.last_number(self.ticket)
        self.sb.authorise(self.ticket, [voucher(base + 1), voucher(base + 2, total="1.00"),
                                        voucher(base + 3)])
        self.assertEqual(self.sb.last_number(self.ticket), base + 1)

    def test_whole_batch_committed_when_answer_lost(self):
        self.restart("--fault", "FECAESolicitar:1:lose-answer")
        a = self.sb.authorise(self.ticket, [voucher(1), voucher(2), voucher(3)])
        self.assertEqual(a.rc, EMPTY_REPLY)
        self.assertEqual(self.sb.last_number(self.ticket), 3)


if __name__ == "__main__":
    unittest.main()
