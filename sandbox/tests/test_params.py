"""FEParamGetCotizacion and FEParamGetPtosVenta, and what the points of sale
of --pto-vta allow."""
import datetime
import unittest

from harness import SandboxCase, ar_now, auth, local, text, voucher


def previous_business_day():
    d = ar_now().date() - datetime.timedelta(days=1)
    while d.weekday() >= 5:
        d -= datetime.timedelta(days=1)
    return d.strftime("%Y%m%d")


class QuoteTest(SandboxCase):
    flags = ("--quote", "DOL:1234.56", "--quote", "060:none", "--quote", "012:2.5")

    def test_quotes(self):
        ticket = self.sb.ticket()
        cases = [("DOL", "1234.56"), ("012", "2.5"), ("PES", "1"),
                 ("060", None), ("XYZ", None), ("", None)]
        for mon, value in cases:
            with self.subTest(mon):
                a = self.sb.wsfe("FEParamGetCotizacion", auth(ticket) + f"<MonId>{mon}</MonId>")
                if value is None:
                    self.assertErr(a, 602)
                    continue
                self.assertEqual((a.text("ResultGet/MonId"), a.text("ResultGet/MonCotiz"),
                                  a.text("ResultGet/FchCotiz")),
                                 (mon, value, previous_business_day()), a.body)
        self.assertErr(self.sb.wsfe("FEParamGetCotizacion",
                                    auth(("x", "y")) + "<MonId>DOL</MonId>"), 600)

    def test_default_quotes(self):
        self.restart()
        ticket = self.sb.ticket()
        for mon, value in [("DOL", "1180.5"), ("060", "1275.25")]:
            a = self.sb.wsfe("FEParamGetCotizacion", auth(ticket) + f"<MonId>{mon}</MonId>")
            self.assertEqual(a.text("ResultGet/MonCotiz"), value, a.body)


class PointsOfSaleTest(SandboxCase):
    flags = ("--pto-vta", "1", "--pto-vta", "2:cae:blocked", "--pto-vta", "3:cae:baja-20200131",
             "--pto-vta", "4:cae:baja-29991231", "--pto-vta", "5:caea")

    def test_listed_as_configured(self):
        a = self.sb.wsfe("FEParamGetPtosVenta", auth(self.sb.ticket()))
        got = [tuple(text(p, f) for f in ("Nro", "EmisionTipo", "Bloqueado", "FchBaja"))
               for p in a.xml.iter() if local(p.tag) == "PtoVenta"]
        self.assertEqual(got, [("1", "CAE - Ws", "N", "NULL"), ("2", "CAE - Ws", "S", "NULL"),
                               ("3", "CAE - Ws", "N", "20200131"),
                               ("4", "CAE - Ws", "N", "29991231"),
                               ("5", "CAEA - Ws", "N", "NULL")])

    def test_only_enabled_points_get_a_cae(self):
        ticket = self.sb.ticket()
        cases = [(1, True), (4, True), (2, False), (3, False), (5, False), (6, False)]
        for pto, enabled in cases:
            with self.subTest(pto=pto):
                a = self.sb.authorise(ticket, voucher(1), pto=pto)
                if enabled:
                    self.assertGranted(a)
                else:
                    self.assertErr(a, 10005)
                    self.assertEqual(a.text("FeCabResp/Resultado"), "R")
        self.assertEqual(self.sb.last_number(ticket, pto=6), 0)

    def test_none_configured(self):
        self.restart()
        ticket = self.sb.ticket()
        self.assertErr(self.sb.wsfe("FEParamGetPtosVenta", auth(ticket)), 602)
        # Then any point of sale is taken, as always.
        self.assertGranted(self.sb.authorise(ticket, voucher(1), pto=777))


if __name__ == "__main__":
    unittest.main()
