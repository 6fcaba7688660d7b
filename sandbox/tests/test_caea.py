"""CAEA: asking within AFIP's window, reading back, informing the vouchers
issued under it, and points of sale that issued nothing. The sandbox's clock
is set to a fixed day so the windows are known."""
import datetime
import time
import unittest

from harness import AR, CUIT, SandboxCase, auth, local, text, voucher

EMPTY_REPLY = 52


def offset_to(y, m, d, hour=10):
    """--clock-offset that makes the sandbox's clock read that Argentine time."""
    return int(datetime.datetime(y, m, d, hour, tzinfo=AR).timestamp() - time.time())


def caea_det(nro, caea, fch, **kw):
    return voucher(nro, fch=fch, tag="FECAEADetRequest",
                   after=f"<CAEA>{caea}</CAEA><CbteFchHsGen>{fch}101500</CbteFchHsGen>", **kw)


class CaeaCase(SandboxCase):
    day = (2026, 12, 12)
    points = ("--pto-vta", "1", "--pto-vta", "5:caea", "--pto-vta", "6:caea")

    def setUp(self):
        super().setUp()
        self.go_to(self.day)

    def go_to(self, day, *flags):
        self.offset = offset_to(*day)
        self.restart("--clock-offset", str(self.offset), *self.points, *flags)
        self.ticket = self.sb.ticket(generated=self.offset - 60, expires=self.offset + 600)

    def ask(self, periodo, orden, op="FECAEASolicitar", ticket=None):
        return self.sb.wsfe(op, auth(ticket or self.ticket) +
                            f"<Periodo>{periodo}</Periodo><Orden>{orden}</Orden>")

    def granted(self, periodo, orden):
        a = self.ask(periodo, orden)
        self.assertRegex(a.text("ResultGet/CAEA") or "", r"^\d{14}$", a.body)
        return a.text("ResultGet/CAEA")

    def inform(self, dets, pto=5, tipo=6, **kw):
        inner = (auth(self.ticket) + f"<FeCAEARegInfReq><FeCabReq><CantReg>{len(dets)}"
                 f"</CantReg><PtoVta>{pto}</PtoVta><CbteTipo>{tipo}</CbteTipo></FeCabReq>"
                 f"<FeDetReq>{''.join(dets)}</FeDetReq></FeCAEARegInfReq>")
        return self.sb.wsfe("FECAEARegInformativo", inner, **kw)

    def results(self, a):
        return [(text(d, "Resultado"), [text(o, "Code") for o in d.iter()
                                        if local(o.tag) == "Obs"])
                for d in a.xml.iter() if local(d.tag) == "FECAEADetResponse"]

    def no_activity(self, pto, caea, op="FECAEASinMovimientoInformar"):
        return self.sb.wsfe(op, auth(self.ticket) + f"<PtoVta>{pto}</PtoVta><CAEA>{caea}</CAEA>")


class AskTest(CaeaCase):
    def test_window_and_read_back(self):
        # On 2026-12-12: the current half (1-15) and the next (16-31, from
        # the 11th) may be asked; January's first half only from 2026-12-27.
        cases = [  # (periodo, orden, code or None when granted)
            (202612, 1, None), (202612, 2, None), (202701, 1, 10301), (202611, 2, 10301),
            (202612, 3, 10300), (202613, 1, 10300), (202612, 1, 10302),
        ]
        for periodo, orden, code in cases:
            with self.subTest(periodo=periodo, orden=orden):
                a = self.ask(periodo, orden)
                if code is None:
                    self.assertRegex(a.text("ResultGet/CAEA"), r"^\d{14}$", a.body)
                else:
                    self.assertErr(a, code)
        self.assertIn("a partir del 20261227", self.ask(202701, 1).text("Err/Msg"))
        a = self.ask(202612, 2, op="FECAEAConsultar")
        self.assertEqual([a.text("ResultGet/" + f) for f in
                          ("Periodo", "Orden", "FchVigDesde", "FchVigHasta", "FchTopeInf")],
                         ["202612", "2", "20261216", "20261231", "20270108"])
        self.assertEqual(self.ask(202701, 1, op="FECAEAConsultar").text("Err/Code"), "602")
        self.assertErr(self.ask(202612, 1, ticket=("x", "y")), 600)

    def test_each_issuer_has_its_own(self):
        mine = self.granted(202612, 1)
        cert, key = self.pki.issue("other", "27000000006")
        other = self.sb.ticket(cert=cert, key=key, generated=self.offset - 60,
                               expires=self.offset + 600)
        a = self.sb.wsfe("FECAEASolicitar", auth(other, "27000000006") +
                         "<Periodo>202612</Periodo><Orden>1</Orden>")
        self.assertNotEqual(a.text("ResultGet/CAEA"), mine)
        # Another issuer's CAEA is no CAEA of ours.
        r = self.inform([caea_det(1, a.text("ResultGet/CAEA"), "20261210")])
        self.assertEqual(self.results(r), [("R", ["10303"])])


class InformTest(CaeaCase):
    def setUp(self):
        super().setUp()
        self.caea = self.granted(202612, 1)

    def test_informed_vouchers_read_back_as_caea(self):
        a = self.inform([caea_det(1, self.caea, "20261210"), caea_det(2, self.caea, "20261212")])
        self.assertEqual(a.text("FeCabResp/Resultado"), "A", a.body)
        self.assertEqual([text(d, "CAEA") for d in a.xml.iter()
                          if local(d.tag) == "FECAEADetResponse"], [self.caea] * 2)
        self.assertEqual(self.sb.last_number(self.ticket, pto=5), 2)
        c = self.sb.consult(self.ticket, 2, pto=5)
        self.assertEqual([c.text("ResultGet/" + f) for f in
                          ("EmisionTipo", "CodAutorizacion", "FchVto", "CbteFch", "Resultado")],
                         ["CAEA", self.caea, "20261215", "20261212", "A"])
        self.assertIsNone(c.text("ResultGet/CAEA"))

    def test_checks_per_detail(self):
        cases = [  # (name, detail, codes)
            ("unknown CAEA", caea_det(1, "12345678901234", "20261210"), ["10303"]),
            ("dated before the period", caea_det(1, self.caea, "20261130"), ["10304"]),
            ("dated after today", caea_det(1, self.caea, "20261213"), ["10304"]),
            ("without a date", caea_det(1, self.caea, ""), ["10016", "10304"]),
            ("out of sequence", caea_det(2, self.caea, "20261210"), ["10016"]),
            ("the usual rules too", caea_det(1, self.caea, "20261210", total="1.00"),
             ["10048"]),
        ]
        for name, det, codes in cases:
            with self.subTest(name):
                self.assertEqual(self.results(self.inform([det])), [("R", codes)])
        # In order, as FECAESolicitar: after a refused one, 10016.
        a = self.inform([caea_det(1, self.caea, "20261210"),
                         caea_det(2, self.caea, "20261210", total="1.00"),
                         caea_det(3, self.caea, "20261211")])
        self.assertEqual(a.text("FeCabResp/Resultado"), "P")
        self.assertEqual(self.results(a), [("A", []), ("R", ["10048"]), ("R", ["10016"])])

    def test_points_of_sale_keep_to_their_kind(self):
        self.assertErr(self.inform([caea_det(1, self.caea, "20261210")], pto=1), 10005)
        self.assertErr(self.sb.authorise(self.ticket, voucher(1), pto=5), 10005)
        self.assertErr(self.no_activity(1, self.caea), 10005)

    def test_after_the_deadline(self):
        self.go_to((2026, 12, 23))  # FchTopeInf: still in time
        self.assertEqual(self.results(self.inform([caea_det(1, self.caea, "20261210")])),
                         [("A", [])])
        self.go_to((2026, 12, 24))
        self.assertEqual(self.results(self.inform([caea_det(2, self.caea, "20261210")])),
                         [("R", ["10305"])])
        self.assertErr(self.no_activity(6, self.caea), 10305)

    def test_answer_lost_after_the_first(self):
        self.restart("--clock-offset", str(self.offset), *self.points,
                     "--fault", "FECAEARegInformativo:1:lose-after-1")
        a = self.inform([caea_det(n, self.caea, "20261210") for n in (1, 2)])
        self.assertEqual(a.rc, EMPTY_REPLY)
        self.assertEqual(self.sb.last_number(self.ticket, pto=5), 1)
        self.assertEqual(self.sb.consult(self.ticket, 1, pto=5).text("ResultGet/EmisionTipo"),
                         "CAEA")
        self.assertEqual(self.sb.consult(self.ticket, 2, pto=5).text("Errors/Err/Code"), "602")

    def test_no_activity(self):
        self.assertEqual(self.results(self.inform([caea_det(1, self.caea, "20261210")])),
                         [("A", [])])
        a = self.no_activity(6, self.caea)
        self.assertEqual((a.text("Resultado"), a.text("PtoVta"), a.text("CAEA")),
                         ("A", "6", self.caea), a.body)
        cases = [(6, self.caea, 10307), (5, self.caea, 10306), (6, "12345678901234", 10303)]
        for pto, caea, code in cases:
            with self.subTest(pto=pto, caea=caea):
                a = self.no_activity(pto, caea)
                self.assertErr(a, code)
                self.assertEqual(a.text("Resultado"), "R")
        # A point reported idle informs nothing more under that CAEA.
        self.assertEqual(self.results(self.inform([caea_det(1, self.caea, "20261210")], pto=6)),
                         [("R", ["10306"])])
        r = self.no_activity(0, self.caea, op="FECAEASinMovimientoConsultar")
        self.assertEqual([(text(s, "PtoVta"), text(s, "CAEA")) for s in r.xml.iter()
                          if local(s.tag) == "FECAEASinMov"], [("6", self.caea)])
        r = self.no_activity(5, self.caea, op="FECAEASinMovimientoConsultar")
        self.assertErr(r, 602)
        # The next period's CAEA cannot be reported before its period starts.
        self.assertErr(self.no_activity(6, self.granted(202612, 2)), 10308)


if __name__ == "__main__":
    unittest.main()
