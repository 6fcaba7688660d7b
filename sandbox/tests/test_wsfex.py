"""WSFEXv1: export vouchers one per FEXAuthorize, their own numbering, the
request Id that answers a repeated request with its stored result, AFIP's
rules for items, payment dates, permits and notes, and the parameters."""
import unittest

from harness import CUIT, SandboxCase, ar_day, find, local, text

FEX = "http://ar.gov.afip.dif.fexv1/"
FEX_PATH = "/wsfexv1/service.asmx"
EMPTY_REPLY_CODE = 52  # curl: the server closed the connection without a word
GOODS_ITEM = ("A1", "Lana", "10", 1, "12.5", "0", "125.00")


def fex_envelope(operation, inner):
    return (
        '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
        f'<soap:Body><{operation} xmlns="{FEX}">{inner}</{operation}></soap:Body>'
        "</soap:Envelope>")


def fex_auth(ticket, cuit=CUIT, extra=""):
    token, sign = ticket
    return f"<Auth><Token>{token}</Token><Sign>{sign}</Sign><Cuit>{cuit}</Cuit>{extra}</Auth>"


def cmp(id_, nro, tipo=19, pto=3, tipo_expo=1, permiso="N", permisos=(), dst=203,
        cuit_pais="50000000016", moneda=("DOL", "1180.5"), total=None, items=(GOODS_ITEM,),
        asoc=(), idioma=1, incoterms="FOB", fecha_pago=None, fecha=None):
    """A Cmp in AFIP's order; `total` defaults to the items' sum."""
    if total is None:
        total = f"{sum(float(i[6]) for i in items):.2f}"
    x = f"<Id>{id_}</Id>"
    x += f"<Fecha_cbte>{fecha or ar_day()}</Fecha_cbte>"
    x += f"<Cbte_Tipo>{tipo}</Cbte_Tipo><Punto_vta>{pto}</Punto_vta><Cbte_nro>{nro}</Cbte_nro>"
    x += f"<Tipo_expo>{tipo_expo}</Tipo_expo>"
    if permiso is not None:
        x += f"<Permiso_existente>{permiso}</Permiso_existente>"
    if permisos:
        x += "<Permisos>" + "".join(
            f"<Permiso><Id_permiso>{p}</Id_permiso><Dst_merc>{d}</Dst_merc></Permiso>"
            for p, d in permisos) + "</Permisos>"
    x += f"<Dst_cmp>{dst}</Dst_cmp><Cliente>Importadora Sul Ltda</Cliente>"
    x += f"<Cuit_pais_cliente>{cuit_pais}</Cuit_pais_cliente>"
    x += "<Domicilio_cliente>Rua 1, Porto Alegre</Domicilio_cliente>"
    x += f"<Moneda_Id>{moneda[0]}</Moneda_Id><Moneda_ctz>{moneda[1]}</Moneda_ctz>"
    x += f"<Imp_total>{total}</Imp_total>"
    if asoc:
        x += "<Cmps_asoc>" + "".join(
            f"<Cmp_asoc><Cbte_tipo>{t}</Cbte_tipo><Cbte_punto_vta>{p}</Cbte_punto_vta>"
            f"<Cbte_nro>{n}</Cbte_nro><Cbte_cuit>{CUIT}</Cbte_cuit></Cmp_asoc>"
            for t, p, n in asoc) + "</Cmps_asoc>"
    x += "<Forma_pago>Transferencia</Forma_pago>"
    if incoterms:
        x += f"<Incoterms>{incoterms}</Incoterms>"
    x += f"<Idioma_cbte>{idioma}</Idioma_cbte>"
    if items:
        x += "<Items>" + "".join(
            f"<Item><Pro_codigo>{c}</Pro_codigo><Pro_ds>{d}</Pro_ds><Pro_qty>{q}</Pro_qty>"
            f"<Pro_umed>{u}</Pro_umed><Pro_precio_uni>{p}</Pro_precio_uni>"
            f"<Pro_bonificacion>{b}</Pro_bonificacion><Pro_total_item>{t}</Pro_total_item>"
            "</Item>" for c, d, q, u, p, b, t in items) + "</Items>"
    if fecha_pago:
        x += f"<Fecha_pago>{fecha_pago}</Fecha_pago>"
    return f"<Cmp>{x}</Cmp>"


def services(id_, nro, **kw):
    kw.setdefault("items", (("S1", "Consultoria", "2", 98, "300", "50", "550.00"),))
    return cmp(id_, nro, tipo_expo=2, permiso=None, incoterms=None,
               fecha_pago=kw.pop("fecha_pago", ar_day(30)), **kw)


class WsfexCase(SandboxCase):
    def setUp(self):
        super().setUp()
        self.ticket = self.sb.ticket(service="wsfex")

    def fex(self, operation, inner, **kw):
        return self.sb.post(FEX_PATH, fex_envelope(operation, inner),
                            soapaction=f'"{FEX}{operation}"', **kw)

    def authorize(self, cmp_xml, **kw):
        return self.fex("FEXAuthorize", fex_auth(self.ticket) + cmp_xml, **kw)

    def last_cmp(self, pto=3, tipo=19):
        a = self.fex("FEXGetLast_CMP", fex_auth(
            self.ticket, extra=f"<Pto_venta>{pto}</Pto_venta><Cbte_Tipo>{tipo}</Cbte_Tipo>"))
        return int(a.text("FEXResult_LastCMP/Cbte_nro"))

    def last_id(self):
        return int(self.fex("FEXGetLast_ID", fex_auth(self.ticket)).text("FEXResultGet/Id"))

    def get_cmp(self, nro, pto=3, tipo=19):
        return self.fex("FEXGetCMP", fex_auth(self.ticket) +
                        f"<Cmp><Cbte_tipo>{tipo}</Cbte_tipo><Punto_vta>{pto}</Punto_vta>"
                        f"<Cbte_nro>{nro}</Cbte_nro></Cmp>")

    def assertAuthorized(self, a):
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual((a.text("FEXResultAuth/Resultado"), a.text("FEXErr/ErrCode")),
                         ("A", "0"), a.body)
        cae = a.text("FEXResultAuth/Cae")
        self.assertRegex(cae, r"^\d{14}$")
        return cae

    def assertRefused(self, a, code):
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual(a.text("FEXErr/ErrCode"), str(code), a.body)
        self.assertIn(a.text("FEXResultAuth/Cae"), (None, ""), a.body)


class AuthorizeTest(WsfexCase):
    def test_goods_services_and_a_note_each_numbered_apart(self):
        cae = self.assertAuthorized(self.authorize(cmp(
            1, 1, permiso="S", permisos=(("26001EC01000123A", 203),))))
        self.assertAuthorized(self.authorize(services(2, 2)))
        note = self.authorize(cmp(3, 1, tipo=21, permiso=None, asoc=((19, 3, 1),)))
        self.assertAuthorized(note)
        self.assertEqual((self.last_cmp(), self.last_cmp(tipo=21), self.last_cmp(tipo=20),
                          self.last_cmp(pto=4), self.last_id()), (2, 1, 0, 0, 3))
        # WSFEv1 keeps its own numbering: nothing of this shows there.
        self.assertEqual(self.sb.last_number(self.sb.ticket(), pto=3, tipo=19), 0)

        got = self.get_cmp(1)
        self.assertEqual((got.text("FEXResultGet/Cae"), got.text("FEXResultGet/Resultado"),
                          got.text("FEXResultGet/Imp_total"),
                          got.text("FEXResultGet/Items/Item/Pro_total_item"),
                          got.text("FEXResultGet/Permisos/Permiso/Id_permiso"),
                          got.text("FEXResultGet/Fecha_cbte")),
                         (cae, "A", "125.00", "125.00", "26001EC01000123A", ar_day()))
        self.assertEqual(self.get_cmp(9).text("FEXErr/ErrCode"), "602")

    def test_numbering_and_the_date(self):
        cases = [("skips a number", cmp(1, 2)), ("date too far", cmp(2, 1, fecha=ar_day(-6)))]
        for name, c in cases:
            with self.subTest(name):
                self.assertRefused(self.authorize(c), 10016)
        self.assertAuthorized(self.authorize(cmp(3, 1, fecha=ar_day(-1))))
        # Each refused request used up its Id, as AFIP keeps every answer.
        self.assertEqual(self.last_id(), 3)
        self.assertRefused(self.authorize(cmp(4, 2, fecha=ar_day(-2))), 10016)
        self.assertRefused(self.authorize(cmp(5, 1)), 10016)

    def test_rules(self):
        item = ("X", "x", "3", 7, "0.333333", "0", "1.00")
        cases = [
            ("not an export type", cmp(1, 1, tipo=6), 1500),
            ("tipo_expo", cmp(1, 1, tipo_expo=3), 1510),
            ("permit without permiso S", cmp(1, 1, permisos=(("26001EC01000123A", 203),)), 1520),
            ("permiso S without permit", cmp(1, 1, permiso="S"), 1520),
            ("permiso missing on goods", cmp(1, 1, permiso=None), 1520),
            ("permiso on services",
             cmp(1, 1, tipo_expo=2, permiso="N", fecha_pago=ar_day()), 1520),
            ("country", cmp(1, 1, dst=999), 1530),
            ("country CUIT", cmp(1, 1, cuit_pais="123"), 1540),
            ("currency", cmp(1, 1, moneda=("XXX", "1")), 1550),
            ("pesos quoted", cmp(1, 1, moneda=("PES", "2")), 1550),
            ("total not the items", cmp(1, 1, total="125.01"), 1560),
            ("item total", cmp(1, 1, items=(("A", "a", "3", 1, "10", "1", "30.00"),)), 1570),
            ("unit", cmp(1, 1, items=(("A", "a", "1", 55, "10", "0", "10.00"),)), 1580),
            ("language", cmp(1, 1, idioma=4), 1590),
            ("services without Fecha_pago", services(1, 1, fecha_pago=None), 1600),
            ("goods with Fecha_pago", cmp(1, 1, fecha_pago=ar_day(30)), 1600),
            ("note naming nothing", cmp(1, 1, tipo=20, permiso=None), 1610),
            ("incoterms", cmp(1, 1, incoterms="XYZ"), 1620),
            ("no items", cmp(1, 1, items=()), 1630),
        ]
        for i, (name, c, code) in enumerate(cases):
            with self.subTest(name):
                self.assertRefused(self.authorize(c.replace("<Id>1</Id>", f"<Id>{i + 1}</Id>")),
                                   code)
        # A third of a unit at six decimals rounds to the cent it says.
        self.assertAuthorized(self.authorize(cmp(len(cases) + 1, 1, items=(item,))))

    def test_unreadable_and_refused_callers(self):
        a = self.authorize(cmp(1, 1).replace("<Cbte_nro>1<", "<Cbte_nro>uno<"))
        self.assertFault(a, "soap:Client")
        wsfe_ticket = self.sb.ticket()
        a = self.fex("FEXAuthorize", fex_auth(wsfe_ticket) + cmp(1, 1))
        self.assertEqual(a.text("FEXErr/ErrCode"), "600", a.body)
        a = self.fex("FEXGetLast_ID", fex_auth(self.ticket, cuit="20111111112"))
        self.assertEqual(a.text("FEXErr/ErrCode"), "601", a.body)
        self.assertEqual(self.last_id(), 0)


class RequestIdTest(WsfexCase):
    flags = ("--fault", "FEXAuthorize:1:lose-answer")

    def test_a_lost_answer_is_settled_by_the_same_id(self):
        self.assertEqual(self.authorize(cmp(1, 1)).rc, EMPTY_REPLY_CODE)
        self.assertEqual((self.last_id(), self.last_cmp()), (1, 1))
        # The same Id, even with the voucher changed, gets the stored answer.
        again = self.authorize(cmp(1, 1))
        cae = self.assertAuthorized(again)
        self.assertEqual(self.get_cmp(1).text("FEXResultGet/Cae"), cae)
        self.assertEqual(self.assertAuthorized(self.authorize(cmp(1, 1, total="1.00"))), cae)
        self.assertEqual((self.last_id(), self.last_cmp()), (1, 1))
        # An Id already passed is refused, and a refusal's Id keeps its refusal.
        self.assertRefused(self.authorize(cmp(3, 9)), 10016)
        self.assertRefused(self.authorize(cmp(2, 2)), 1640)
        self.assertRefused(self.authorize(cmp(3, 2)), 10016)
        self.assertAuthorized(self.authorize(cmp(4, 2)))

    def test_the_ids_survive_a_restart(self):
        self.assertEqual(self.authorize(cmp(1, 1)).rc, EMPTY_REPLY_CODE)
        self.restart()
        self.assertAuthorized(self.authorize(cmp(1, 1)))
        self.assertEqual(self.last_cmp(), 1)


class ParametersTest(WsfexCase):
    flags = ("--pto-vta", "3:fex", "--pto-vta", "5:fex:blocked", "--pto-vta", "1")

    def rows(self, op, fields):
        a = self.fex(op, fex_auth(self.ticket))
        self.assertEqual(a.text("FEXErr/ErrCode"), "0", a.body)
        res = find(a.xml, "FEXResultGet")
        return [tuple(text(r, f) for f in fields) for r in res if local(r.tag).startswith("Cls")]

    def test_tables(self):
        self.assertIn(("203", "BRASIL"), self.rows("FEXGetPARAM_DST_pais",
                                                   ("DST_Codigo", "DST_Ds")))
        self.assertIn("50000000016", [r[0] for r in self.rows("FEXGetPARAM_DST_CUIT",
                                                              ("DST_CUIT",))])
        self.assertIn("DOL", [r[0] for r in self.rows("FEXGetPARAM_MON", ("Mon_Id",))])
        self.assertIn("7", [r[0] for r in self.rows("FEXGetPARAM_UMed", ("Umed_Id",))])
        self.assertEqual([r[0] for r in self.rows("FEXGetPARAM_Cbte_Tipo", ("Cbte_Id",))],
                         ["19", "20", "21"])
        a = self.sb.post(FEX_PATH, fex_envelope("FEXDummy", ""), soapaction=f'"{FEX}FEXDummy"')
        self.assertEqual(a.text("FEXDummyResult/AppServer"), "OK", a.body)

    def test_export_points_of_sale(self):
        self.assertEqual(self.rows("FEXGetPARAM_PtoVenta", ("Pve_Nro", "Pve_Bloqueado")),
                         [("3", "N"), ("5", "S")])
        self.assertRefused(self.authorize(cmp(1, 1, pto=1)), 10005)
        self.assertRefused(self.authorize(cmp(2, 1, pto=5)), 10005)
        self.assertAuthorized(self.authorize(cmp(3, 1, pto=3)))


if __name__ == "__main__":
    unittest.main()
