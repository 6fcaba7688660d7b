"""WSFEv1 operations: numbering, the date rule, amounts, VAT, the buyer's VAT
condition, and looking vouchers up."""
import concurrent.futures
import unittest

from harness import (CUIT, FCE_INVOICE, NOT_FOUND, SandboxCase, ar_day, auth, find,
                     local, text, voucher)


class OperationsTest(SandboxCase):
    def setUp(self):
        super().setUp()
        self.ticket = self.sb.ticket()

    def test_dummy_needs_no_ticket(self):
        a = self.sb.wsfe("FEDummy", "")
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual([a.text(n) for n in ("AppServer", "DbServer", "AuthServer")],
                         ["OK"] * 3)
        self.assertIsNotNone(a.xml.find(".//{http://ar.gov.afip.dif.FEV1/}FEDummyResult"))

    def test_authorise_then_last_then_consult(self):
        self.assertEqual(self.sb.last_number(self.ticket), 0)
        a = self.sb.authorise(self.ticket, voucher(1))
        cae = self.assertGranted(a)
        self.assertEqual(a.text("FeCabResp/Resultado"), "A")
        self.assertEqual(a.text("FeCabResp/Cuit"), CUIT)
        self.assertEqual(a.text("FECAEDetResponse/CAEFchVto"), ar_day(10))
        self.assertEqual(a.text("FECAEDetResponse/CbteFch"), ar_day())
        self.assertEqual(self.sb.last_number(self.ticket), 1)

        c = self.sb.consult(self.ticket, 1)
        self.assertEqual(c.status, 200, c.body)
        self.assertEqual(c.text("ResultGet/CodAutorizacion"), cae)
        self.assertEqual(c.text("ResultGet/FchVto"), ar_day(10))
        self.assertEqual(c.text("ResultGet/EmisionTipo"), "CAE")
        self.assertEqual(c.text("ResultGet/Resultado"), "A")
        self.assertEqual(c.text("ResultGet/ImpTotal"), "121.00")
        self.assertEqual(c.text("ResultGet/Iva/AlicIva/Importe"), "21.00")
        self.assertEqual(c.text("ResultGet/CbteDesde"), "1")
        self.assertEqual((c.text("ResultGet/PtoVta"), c.text("ResultGet/CbteTipo")), ("1", "6"))

        for nro, pto, tipo in [(2, 1, 6), (1, 2, 6), (1, 1, 1), (0, 1, 6)]:
            with self.subTest(nro=nro, pto=pto, tipo=tipo):
                n = self.sb.consult(self.ticket, nro, pto, tipo)
                self.assertEqual(n.text("Errors/Err/Code"), "602", n.body)
                self.assertEqual(n.text("Errors/Err/Msg"), NOT_FOUND)

    def test_voucher_without_date_takes_today(self):
        a = self.sb.authorise(self.ticket, voucher(1, fch=""))
        self.assertGranted(a)
        self.assertEqual(a.text("FECAEDetResponse/CbteFch"), ar_day())
        self.assertEqual(self.sb.consult(self.ticket, 1).text("ResultGet/CbteFch"), ar_day())

    def test_numbering_is_per_issuer_point_of_sale_and_type(self):
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1), pto=1, tipo=6))
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1), pto=2, tipo=6))
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1, condicion=1,
                                                                  doc=(80, 30500010912)),
                                             pto=1, tipo=1))
        self.assertGranted(self.sb.authorise(self.ticket, voucher(2), pto=1, tipo=6))
        # Another issuer's numbering starts on its own.
        cert, key = self.pki.issue("other", "27000000006")
        other = self.sb.ticket(cert=cert, key=key)
        self.assertEqual(self.sb.last(other, cuit="27000000006").text("CbteNro"), "0")
        self.assertEqual(self.sb.last_number(self.ticket, 1, 6), 2)
        self.assertEqual(self.sb.last_number(self.ticket, 2, 6), 1)
        self.assertEqual(self.sb.last_number(self.ticket, 1, 1), 1)
        self.assertEqual(self.sb.last_number(self.ticket, 1, 11), 0)
        # Issuers cannot see each other's vouchers.
        c = self.sb.consult(other, 1, cuit="27000000006")
        self.assertEqual(c.text("Errors/Err/Code"), "602")

    def test_numbering_and_date_rule(self):
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1, fch=ar_day(2))))
        cases = [
            ("repeats the last number", voucher(1)),
            ("skips a number", voucher(3)),
            ("zero", voucher(0)),
            ("earlier than the last voucher's date", voucher(2, fch=ar_day(1))),
            ("products over 5 days ahead", voucher(2, fch=ar_day(6))),
            ("not a date", voucher(2, fch="20261340")),
            ("range backwards", voucher(2, hasta=1)),
        ]
        for name, det in cases:
            with self.subTest(name):
                a = self.sb.authorise(self.ticket, det)
                self.assertObs(a, 10016)
                self.assertIn("Consultar metodo FECompUltimoAutorizado", a.body)
        self.assertEqual(self.sb.last_number(self.ticket), 1)
        # Within the window and not before the last date: granted.
        self.assertGranted(self.sb.authorise(self.ticket, voucher(2, fch=ar_day(5))))

    def test_products_may_not_be_dated_over_5_days_back(self):
        self.assertObs(self.sb.authorise(self.ticket, voucher(1, fch=ar_day(-6))), 10016)
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1, fch=ar_day(-5))))

    def test_services_need_their_dates(self):
        dates = (f"<FchServDesde>{ar_day(-30)}</FchServDesde>"
                 f"<FchServHasta>{ar_day(-1)}</FchServHasta>"
                 f"<FchVtoPago>{ar_day(10)}</FchVtoPago>")
        self.assertObs(self.sb.authorise(self.ticket, voucher(1, concepto=2)), 10035)
        self.assertGranted(self.sb.authorise(
            self.ticket, voucher(1, concepto=2, fch=ar_day(-8), extra_before_moneda=dates)))

    def test_currency_known_with_its_rate_and_same_currency_payment(self):
        cases = [  # (MonId, MonCotiz, CanMisMonExt, None when granted or the code)
            ("PES", "1", None, None), ("DOL", "1050.5", "N", None),
            ("060", "1100.25", "S", None), ("PES", "1", "N", None),
            ("PES", "2", None, 10119), ("DOL", "0", "N", 10119), ("XYZ", "1", "N", 10119),
            ("", "1", None, 10119), ("DOL", "1", "N", 10119), ("DOL", "1050.5", None, 10244),
            ("DOL", "1050.5", "X", 10244), ("060", "1100.25", "", 10244),
        ]
        nro = 1
        for mon, cotiz, mismon, code in cases:
            with self.subTest(moneda=mon, cotiz=cotiz, mismon=mismon):
                a = self.sb.authorise(self.ticket, voucher(nro, moneda=(mon, cotiz),
                                                           mismon=mismon))
                if code is None:
                    self.assertGranted(a)
                    nro += 1
                else:
                    self.assertObs(a, code)
        c = self.sb.consult(self.ticket, 2)
        self.assertEqual((c.text("ResultGet/MonId"), c.text("ResultGet/CanMisMonExt")),
                         ("DOL", "N"))
        # Out of its place (after CondicionIVAReceptorId) AFIP does not see it.
        det = voucher(nro, moneda=("DOL", "1050.5"), condicion=5).replace(
            "<CondicionIVAReceptorId>5</CondicionIVAReceptorId>",
            "<CondicionIVAReceptorId>5</CondicionIVAReceptorId><CanMisMonExt>S</CanMisMonExt>")
        self.assertObs(self.sb.authorise(self.ticket, det), 10244)

    def test_credit_invoice_optionals(self):
        cbu, alias = ("2101", "0170099220000067797370"), ("2102", "mi.alias.cbu")
        cases = [  # (tipo, Opcionales, None when granted or the code)
            (201, FCE_INVOICE, None),
            (201, (cbu, alias, ("27", "ADC")), None),
            (201, (("27", "SCA"),), 10245),
            (201, (alias, ("27", "SCA")), 10245),
            (201, (("2101", "017009922000006779737"), ("27", "SCA")), 10245),
            (201, (("2101", "01700992200000677973AB"), ("27", "SCA")), 10245),
            (201, (cbu,), 10245),
            (201, (cbu, ("27", "XYZ")), 10245),
            (201, (cbu, ("2102", "a b"), ("27", "SCA")), 10245),
            (203, (("22", "N"),), None), (203, (("22", "S"),), None),
            (203, (), 10246), (203, (("22", "X"),), 10246),
            (1, (), None),  # an ordinary invoice needs none
        ]
        numbers = {}
        asoc = (f"<CbtesAsoc><CbteAsoc><Tipo>201</Tipo><PtoVta>1</PtoVta><Nro>1</Nro>"
                f"<Cuit>30500010912</Cuit><CbteFch>{ar_day()}</CbteFch></CbteAsoc></CbtesAsoc>")
        for tipo, opc, code in cases:
            with self.subTest(tipo=tipo, opcionales=opc):
                nro = numbers.get(tipo, 0) + 1
                det = voucher(nro, condicion=1, doc=(80, 30500010912), opcionales=opc,
                              asoc=asoc if tipo == 203 else "")
                a = self.sb.authorise(self.ticket, det, tipo=tipo)
                if code is None:
                    self.assertGranted(a)
                    numbers[tipo] = nro
                else:
                    self.assertObs(a, code)
        c = self.sb.consult(self.ticket, 2, tipo=201)
        got = [(text(o, "Id"), text(o, "Valor")) for o in c.xml.iter()
               if local(o.tag) == "Opcional"]
        self.assertEqual(got, [cbu, alias, ("27", "ADC")])

    def test_credit_invoice_note_names_its_invoice_issuer_and_date(self):
        def asoc(*fields):
            return ("<CbtesAsoc><CbteAsoc><Tipo>201</Tipo><PtoVta>1</PtoVta><Nro>7</Nro>"
                    + "".join(fields) + "</CbteAsoc></CbtesAsoc>")
        cuit, fecha = "<Cuit>30500010912</Cuit>", f"<CbteFch>{ar_day(-3)}</CbteFch>"
        det = dict(condicion=1, doc=(80, 30500010912), opcionales=(("22", "N"),))
        for name, tipo, extra in [("no associated voucher", 203, ""),
                                  ("without CUIT", 203, asoc(fecha)),
                                  ("without date", 202, asoc(cuit)),
                                  ("CUIT 0", 203, asoc("<Cuit>0</Cuit>", fecha))]:
            with self.subTest(name):
                self.assertObs(self.sb.authorise(self.ticket, voucher(1, asoc=extra, **det),
                                                 tipo=tipo), 10154)
        a = self.sb.authorise(self.ticket, voucher(1, asoc=asoc(cuit, fecha), **det), tipo=203)
        self.assertGranted(a)
        c = self.sb.consult(self.ticket, 1, tipo=203)
        self.assertEqual(c.text("ResultGet/CbtesAsoc/CbteAsoc/Cuit"), "30500010912")
        # A note of an ordinary invoice needs neither.
        self.assertGranted(self.sb.authorise(
            self.ticket, voucher(1, asoc=asoc(), **det), tipo=3))

    def test_periodo_asoc(self):
        # A note names the vouchers or the period it adjusts; only notes
        # carry a period, its dates in order.
        det = dict(condicion=1, doc=(80, 30500010912))

        def periodo(*dates):
            names = ("FchDesde", "FchHasta")
            return ("<PeriodoAsoc>" + "".join(f"<{n}>{d}</{n}>" for n, d in zip(names, dates))
                    + "</PeriodoAsoc>")
        month = periodo(ar_day(-40), ar_day(-10))
        for name, tipo, after, code in [
                ("a note with neither", 8, "", 10197),
                ("a period that ends before it starts", 3, periodo(ar_day(-10), ar_day(-40)),
                 10247),
                ("a period without its end", 3, periodo(ar_day(-40)), 10247),
                ("a period on an invoice", 1, month, 10247)]:
            with self.subTest(name):
                self.assertObs(self.sb.authorise(self.ticket, voucher(1, after=after, **det),
                                                 tipo=tipo), code)
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1, after=month, **det),
                                             tipo=3))
        c = self.sb.consult(self.ticket, 1, tipo=3)
        self.assertEqual(c.text("ResultGet/PeriodoAsoc/FchHasta"), ar_day(-10))

    def test_amounts(self):
        cases = [
            ("ImpTotal off by a cent", dict(total="121.01"), 10048),
            ("ImpIVA differs from its items", dict(iva="21.00", vat=((5, "100.00", "20.99"),),
                                                   total="121.00"), 10048),
            ("three decimals", dict(neto="100.001", total="121.00"), 10048),
            ("negative", dict(neto="-100.00", iva="0.00", vat=(), total="-100.00"), 10048),
            ("unknown VAT id", dict(vat=((7, "100.00", "21.00"),)), 10051),
            ("net without VAT items", dict(vat=(), iva="0.00"), 10051),
        ]
        for name, kw, code in cases:
            with self.subTest(name):
                self.assertObs(self.sb.authorise(self.ticket, voucher(1, **kw)), code)
        # ImpTrib must match its Tributo items: 3.00 declared as 2.50.
        det = voucher(1, taxes=("3.00",)).replace("<ImpTrib>3.00</ImpTrib>",
                                                  "<ImpTrib>2.50</ImpTrib>")
        det = det.replace("<ImpTotal>124.00</ImpTotal>", "<ImpTotal>123.50</ImpTotal>")
        self.assertObs(self.sb.authorise(self.ticket, det), 10048)
        # Sums that hold at the cent pass, taxes and several rates included.
        ok = voucher(1, neto="200.00", iva="31.50", taxes=("3.10", "0.05"),
                     vat=((5, "100.00", "21.00"), (4, "100.00", "10.50")))
        self.assertGranted(self.sb.authorise(self.ticket, ok))
        self.assertEqual(self.sb.consult(self.ticket, 1).text("ResultGet/ImpTotal"), "234.65")

    def test_class_c_carries_no_vat(self):
        self.assertObs(self.sb.authorise(self.ticket, voucher(1), tipo=11), 10051)
        self.assertGranted(self.sb.authorise(
            self.ticket, voucher(1, iva="0.00", vat=()), tipo=11))

    def test_buyer_vat_condition(self):
        """AFIP's table by class: missing or not a condition is 10242, a
        condition that does not fit the voucher's class 10243."""
        cuit_doc, anon = (80, 30500010912), (99, 0)
        cases = [  # (tipo, condicion, doc, code or None when granted)
            (1, 1, cuit_doc, None), (1, 6, cuit_doc, None), (1, 13, cuit_doc, None),
            (1, 16, cuit_doc, None), (1, 5, cuit_doc, 10243), (1, 4, cuit_doc, 10243),
            (1, None, cuit_doc, 10242), (1, 2, cuit_doc, 10242),
            (6, 5, anon, None), (6, 4, (96, 12345678), None), (6, 15, cuit_doc, None),
            (6, 1, anon, 10243), (6, 6, anon, 10243), (6, 13, anon, 10243),
            (6, 99, anon, 10242),
            (11, 1, cuit_doc, None), (11, 16, cuit_doc, None), (11, 5, anon, None),
            (11, 2, cuit_doc, 10242), (11, None, anon, 10242),
            # Credit invoices follow the class of their letter.
            (201, 1, cuit_doc, None), (201, 5, cuit_doc, 10243),
            (206, 4, cuit_doc, None), (206, 1, cuit_doc, 10243),
            (211, 1, cuit_doc, None),
        ]
        numbers = {}
        for tipo, cond, doc, code in cases:
            with self.subTest(tipo=tipo, condicion=cond):
                nro = numbers.get(tipo, 0) + 1
                class_c = tipo in (11, 211)
                vat = () if class_c else ((5, "100.00", "21.00"),)
                det = voucher(nro, condicion=cond, doc=doc, vat=vat,
                              iva="0.00" if class_c else "21.00",
                              opcionales=FCE_INVOICE if tipo > 200 else ())
                a = self.sb.authorise(self.ticket, det, tipo=tipo)
                if code is None:
                    self.assertGranted(a)
                    numbers[tipo] = nro
                    continue
                self.assertObs(a, code)
                codes = [text(o, "Code") for o in a.xml.iter() if local(o.tag) == "Obs"]
                self.assertEqual(codes, [str(code)], a.body)
        # Messages as AFIP words them.
        a = self.sb.authorise(self.ticket, voucher(numbers[6] + 1, condicion=1), tipo=6)
        self.assertEqual(
            a.text("Obs/Msg"),
            "El campo Condicion Frente al IVA del receptor no es valido para el "
            "comprobante clase B informado. Consultar metodo "
            "FEParamGetCondicionIvaReceptor.")
        a = self.sb.authorise(self.ticket, voucher(numbers[6] + 1, condicion=None), tipo=6)
        self.assertIn("Resolucion General N 5616", a.text("Obs/Msg"))

    def test_lenient_receptor_accepts_a_missing_condition(self):
        self.restart("--lenient-receptor")
        self.assertGranted(self.sb.authorise(self.ticket, voucher(1, condicion=None)))

    def test_several_vouchers_in_one_request(self):
        a = self.sb.authorise(self.ticket, [voucher(1), voucher(2, total="1.00"), voucher(2)])
        self.assertEqual(a.text("FeCabResp/Resultado"), "P", a.body)
        results = [text(d, "Resultado") for d in a.xml.iter()
                   if local(d.tag) == "FECAEDetResponse"]
        self.assertEqual(results, ["A", "R", "A"])
        self.assertEqual(self.sb.last_number(self.ticket), 2)

    def test_racing_requests_for_one_number_get_one_cae(self):
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            answers = list(pool.map(lambda _: self.sb.authorise(self.ticket, voucher(1)),
                                    range(8)))
        results = sorted(a.text("FECAEDetResponse/Resultado") for a in answers)
        self.assertEqual(results, ["A"] + ["R"] * 7)
        self.assertEqual(self.sb.last_number(self.ticket), 1)

    def test_request_level_errors(self):
        cases = [
            ("CantReg does not match", dict(cant=2), "10001"),
            ("PtoVta 0", dict(pto=0), "10002"),
            ("unknown CbteTipo", dict(tipo=99), "10003"),
        ]
        for name, kw, code in cases:
            with self.subTest(name):
                a = self.sb.authorise(self.ticket, voucher(1), **kw)
                self.assertErr(a, code)
                self.assertEqual(a.text("FeCabResp/Resultado"), "R")
                self.assertIsNone(find(a.xml, "FeDetResp"))
        self.assertErr(self.sb.last(self.ticket, pto=100000), "10002")
        self.assertEqual(self.sb.last_number(self.ticket), 0)

    def test_unparsable_field_is_a_fault_and_changes_nothing(self):
        for bad in ["<CbteDesde>1x</CbteDesde>", "<CbteDesde></CbteDesde>"]:
            with self.subTest(bad):
                det = voucher(1).replace("<CbteDesde>1</CbteDesde>", bad)
                self.assertFault(self.sb.authorise(self.ticket, det), "soap:Client")
        det = voucher(1).replace("<ImpNeto>100.00</ImpNeto>", "<ImpNeto>100,00</ImpNeto>")
        self.assertFault(self.sb.authorise(self.ticket, det), "soap:Client")
        self.assertEqual(self.sb.last_number(self.ticket), 0)

    def test_elements_outside_the_namespace_are_not_read(self):
        # An unqualified Auth is no Auth at all, as at AFIP.
        inner = auth(self.ticket).replace("<Auth>", '<Auth xmlns="">') + \
            "<PtoVta>1</PtoVta><CbteTipo>6</CbteTipo>"
        a = self.sb.wsfe("FECompUltimoAutorizado", inner)
        self.assertEqual(a.text("Errors/Err/Code"), "600", a.body)


if __name__ == "__main__":
    unittest.main()
