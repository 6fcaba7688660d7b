"""Starts afip-sandbox as a process and talks to it with curl and openssl.

Every test gets its own state folder and its own sandbox on a free port; the
throwaway PKI is made once per test class.
"""
import base64
import datetime
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

SANDBOX = os.environ["SANDBOX_BIN"]
MAKE_TEST_PKI = os.environ["MAKE_TEST_PKI"]
CUIT = "20123456789"
FEV1 = "http://ar.gov.afip.dif.FEV1/"
WSAA_PATH = "/ws/services/LoginCms"
WSFE_PATH = "/wsfev1/service.asmx"
AR = datetime.timezone(datetime.timedelta(hours=-3))
NOT_FOUND = "No existen datos en nuestros registros para los parametros ingresados."
# The sandbox is gone within a second of SIGTERM whatever its connections
# do; a ThreadSanitizer build and a loaded machine may add as much again.
# One that outlives this has hung, and fails the test.
STOP_WAIT = 5


def ar_now():
    return datetime.datetime.now(AR)


def ar_day(offset=0):
    return (ar_now() + datetime.timedelta(days=offset)).strftime("%Y%m%d")


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


class Pki:
    """A CA from make-test-pki, and more issuer certificates signed by it."""

    def __init__(self, folder, cuit=CUIT):
        self.dir = folder
        run([MAKE_TEST_PKI, folder, cuit])
        self.cert = os.path.join(folder, "certificado.crt")
        self.key = os.path.join(folder, "clave.key")
        self.ca = os.path.join(folder, "ca.crt")

    def path(self, name):
        return os.path.join(self.dir, name)

    def issue(self, name, cuit, start=None, end=None):
        """Signs a new issuer certificate with this CA; returns (cert, key).
        start/end ("20200101000000Z") make it expired or not yet valid."""
        db = self.path(name + ".db")
        os.makedirs(db, exist_ok=True)
        open(os.path.join(db, "index.txt"), "w").close()
        with open(os.path.join(db, "serial"), "w") as f:
            f.write(os.urandom(8).hex() + "\n")
        conf = os.path.join(db, "ca.cnf")
        with open(conf, "w") as f:
            f.write(
                "[ca]\ndefault_ca = c\n[c]\n"
                f"database = {db}/index.txt\nnew_certs_dir = {db}\nserial = {db}/serial\n"
                "default_md = sha256\ndefault_days = 30\npolicy = p\nunique_subject = no\n"
                "[p]\ncountryName = optional\norganizationName = optional\n"
                "commonName = optional\nserialNumber = optional\n"
            )
        key, csr, cert = (self.path(name + e) for e in (".key", ".csr", ".crt"))
        run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
             "-out", csr, "-subj", f"/CN={name}/serialNumber=CUIT {cuit}"])
        dates = []
        if start:
            dates += ["-startdate", start, "-enddate", end]
        run(["openssl", "ca", "-batch", "-config", conf, "-cert", self.ca,
             "-keyfile", self.path("ca.key"), "-in", csr, "-out", cert,
             "-notext", "-preserveDN"] + dates)
        return cert, key


def tra(service="wsfe", generated=-60, expires=600):
    """A loginTicketRequest whose times are seconds from now."""
    now = ar_now().replace(microsecond=0)
    g = (now + datetime.timedelta(seconds=generated)).isoformat()
    e = (now + datetime.timedelta(seconds=expires)).isoformat()
    return (
        '<?xml version="1.0" encoding="UTF-8"?><loginTicketRequest version="1.0">'
        f"<header><uniqueId>{int(time.time())}</uniqueId><generationTime>{g}</generationTime>"
        f"<expirationTime>{e}</expirationTime></header><service>{service}</service>"
        "</loginTicketRequest>"
    )


def sign_cms(content, cert, key, detached=False):
    args = ["openssl", "cms", "-sign", "-signer", cert, "-inkey", key, "-outform", "DER"]
    args += [] if detached else ["-nodetach"]
    der = run(args, input=content.encode()).stdout
    return base64.b64encode(der).decode()


def login_envelope(cms):
    return (
        '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" '
        'xmlns:wsaa="http://wsaa.view.sua.dvadac.desein.afip.gov"><soapenv:Header/>'
        f"<soapenv:Body><wsaa:loginCms><wsaa:in0>{cms}</wsaa:in0></wsaa:loginCms>"
        "</soapenv:Body></soapenv:Envelope>"
    )


def wsfe_envelope(operation, inner):
    return (
        '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
        f'<soap:Body><{operation} xmlns="{FEV1}">{inner}</{operation}></soap:Body>'
        "</soap:Envelope>"
    )


def auth(ticket, cuit=CUIT):
    token, sign = ticket
    return f"<Auth><Token>{token}</Token><Sign>{sign}</Sign><Cuit>{cuit}</Cuit></Auth>"


def voucher(nro, concepto=1, fch=None, doc=(99, 0), total=None, neto="100.00",
            iva="21.00", vat=((5, "100.00", "21.00"),), taxes=(), condicion=5,
            extra_before_moneda="", hasta=None, moneda=("PES", "1"), asoc="",
            mismon=None, opcionales=(), tag="FECAEDetRequest", after=""):
    """A FECAEDetRequest; `total` defaults to the sum of its parts; `asoc`
    is the CbtesAsoc element as it stands; `mismon` the CanMisMonExt;
    `opcionales` (Id, Valor) pairs; `after` what follows the detail's
    elements (a CAEA detail's CAEA)."""
    trib = sum(float(t) for t in taxes)
    if total is None:
        total = f"{float(neto) + float(iva) + trib:.2f}"
    fch = ar_day() if fch is None else fch
    x = (f"<Concepto>{concepto}</Concepto><DocTipo>{doc[0]}</DocTipo><DocNro>{doc[1]}</DocNro>"
         f"<CbteDesde>{nro}</CbteDesde><CbteHasta>{nro if hasta is None else hasta}</CbteHasta>")
    if fch:
        x += f"<CbteFch>{fch}</CbteFch>"
    x += (f"<ImpTotal>{total}</ImpTotal><ImpTotConc>0</ImpTotConc><ImpNeto>{neto}</ImpNeto>"
          f"<ImpOpEx>0.00</ImpOpEx><ImpTrib>{trib:.2f}</ImpTrib><ImpIVA>{iva}</ImpIVA>")
    x += extra_before_moneda
    x += f"<MonId>{moneda[0]}</MonId><MonCotiz>{moneda[1]}</MonCotiz>"
    if mismon is not None:
        x += f"<CanMisMonExt>{mismon}</CanMisMonExt>"
    if condicion is not None:
        x += f"<CondicionIVAReceptorId>{condicion}</CondicionIVAReceptorId>"
    x += asoc
    if taxes:
        x += "<Tributos>" + "".join(
            f"<Tributo><Id>99</Id><Desc>Otro</Desc><BaseImp>100.00</BaseImp><Alic>1</Alic>"
            f"<Importe>{t}</Importe></Tributo>" for t in taxes) + "</Tributos>"
    if vat:
        x += "<Iva>" + "".join(
            f"<AlicIva><Id>{i}</Id><BaseImp>{b}</BaseImp><Importe>{a}</Importe></AlicIva>"
            for i, b, a in vat) + "</Iva>"
    if opcionales:
        x += "<Opcionales>" + "".join(
            f"<Opcional><Id>{i}</Id><Valor>{v}</Valor></Opcional>"
            for i, v in opcionales) + "</Opcionales>"
    return f"<{tag}>{x}{after}</{tag}>"


# What a credit invoice (201, 206, 211) must carry: a CBU and the transfer option.
FCE_INVOICE = (("2101", "0170099220000067797370"), ("27", "SCA"))


def local(tag):
    return tag.rsplit("}", 1)[-1]


def find(node, path):
    """The first descendant along a '/'-separated path of local names."""
    for name in path.split("/"):
        node = next((n for n in node.iter() if local(n.tag) == name and n is not node), None)
        if node is None:
            return None
    return node


def text(node, path):
    n = find(node, path)
    return None if n is None else (n.text or "")


class Answer:
    def __init__(self, rc, status, body):
        self.rc, self.status, self.body = rc, status, body
        self.xml = None
        try:
            self.xml = ET.fromstring(body)
        except ET.ParseError:
            pass

    def text(self, path):
        return text(self.xml, path)

    def fault(self):
        """(faultcode, faultstring) or None."""
        if self.xml is None or find(self.xml, "Fault") is None:
            return None
        return self.text("Fault/faultcode"), self.text("Fault/faultstring")


class Sandbox:
    def __init__(self, pki, state, *flags):
        self.pki = pki
        self.state = state
        self.log_path = state + ".log"
        self.log = open(self.log_path, "ab")
        self.hung = False
        self.proc = subprocess.Popen(
            [SANDBOX, "--tls-cert", pki.path("server.crt"), "--tls-key", pki.path("server.key"),
             "--trust-ca", pki.ca, "--state", state, *flags],
            stdout=subprocess.PIPE, stderr=self.log)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        line = self.proc.stdout.readline().decode() if ready else ""
        m = re.fullmatch(r"listening on (https://127\.0\.0\.1:(\d+))\n", line)
        if not m:
            self.stop()
            raise AssertionError(f"sandbox did not start: {line!r} {self.stderr()}")
        self.url, self.port = m.group(1), int(m.group(2))

    def stderr(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            rc = self.proc.wait(STOP_WAIT)
        except subprocess.TimeoutExpired:
            self.hung = True
            self.proc.kill()
            rc = self.proc.wait()
        self.proc.stdout.close()
        self.log.close()
        return rc

    def post(self, path, body, soapaction="", curl_args=(), timeout=30):
        """POSTs with curl; soapaction None leaves the header out, body None
        leaves the body to curl_args."""
        args = ["curl", "-sS", "--cacert", self.pki.ca, "-o", "-", "-w", "\n%{http_code}",
                "--max-time", str(timeout), "-H", "Content-Type: text/xml; charset=utf-8",
                *curl_args]
        if body is not None:
            args += ["--data-binary", "@-"]
        if soapaction is not None:
            args += ["-H", f"SOAPAction: {soapaction}"]
        p = subprocess.run(args + [self.url + path], capture_output=True,
                           input=None if body is None else body.encode())
        out = p.stdout.decode(errors="replace")
        body, _, status = out.rpartition("\n")
        return Answer(p.returncode, int(status or 0), body)

    def stats(self):
        """The counters, from the state folder (no connection of our own)."""
        with open(os.path.join(self.state, "stats.json")) as f:
            return json.load(f)

    def login(self, cert=None, key=None, **tra_args):
        cms = sign_cms(tra(**tra_args), cert or self.pki.cert, key or self.pki.key)
        return self.post(WSAA_PATH, login_envelope(cms), soapaction='""')

    def ticket(self, **kw):
        a = self.login(**kw)
        assert a.status == 200, a.body
        inner = ET.fromstring(a.text("loginCmsReturn"))
        return text(inner, "token"), text(inner, "sign")

    def wsfe(self, operation, inner, **kw):
        return self.post(WSFE_PATH, wsfe_envelope(operation, inner),
                         soapaction=f'"{FEV1}{operation}"', **kw)

    def authorise(self, ticket, details, pto=1, tipo=6, cuit=CUIT, cant=None, **kw):
        if isinstance(details, str):
            details = [details]
        cant = len(details) if cant is None else cant
        inner = (auth(ticket, cuit) + f"<FeCAEReq><FeCabReq><CantReg>{cant}</CantReg>"
                 f"<PtoVta>{pto}</PtoVta><CbteTipo>{tipo}</CbteTipo></FeCabReq>"
                 f"<FeDetReq>{''.join(details)}</FeDetReq></FeCAEReq>")
        return self.wsfe("FECAESolicitar", inner, **kw)

    def last(self, ticket, pto=1, tipo=6, cuit=CUIT):
        a = self.wsfe("FECompUltimoAutorizado",
                      auth(ticket, cuit) + f"<PtoVta>{pto}</PtoVta><CbteTipo>{tipo}</CbteTipo>")
        assert a.status == 200, a.body
        return a

    def last_number(self, ticket, pto=1, tipo=6):
        return int(self.last(ticket, pto, tipo).text("CbteNro"))

    def consult(self, ticket, nro, pto=1, tipo=6, cuit=CUIT):
        return self.wsfe("FECompConsultar", auth(ticket, cuit) +
                         f"<FeCompConsReq><CbteTipo>{tipo}</CbteTipo><CbteNro>{nro}</CbteNro>"
                         f"<PtoVta>{pto}</PtoVta></FeCompConsReq>")


class SandboxCase(unittest.TestCase):
    """Makes one PKI per class and a fresh sandbox and state per test."""

    flags = ()

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="sandbox-test-")
        cls.pki = Pki(os.path.join(cls.tmp, "pki"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.state = tempfile.mkdtemp(prefix="state-", dir=self.tmp)
        self.sandboxes = []
        self.sb = self.start(*self.flags)

    def tearDown(self):
        for s in self.sandboxes:
            s.stop()
        hung = [s.stderr()[-2000:] for s in self.sandboxes if s.hung]
        self.assertEqual(hung, [], f"still running {STOP_WAIT} s after SIGTERM")

    def restart(self, *flags):
        """Stops this test's sandbox and starts another on the same state."""
        self.assertEqual(self.sb.stop(), 0)
        self.sb = self.start(*flags)
        return self.sb

    def start(self, *flags, state=None):
        s = Sandbox(self.pki, state or self.state, *flags)
        self.sandboxes.append(s)
        return s

    def assertFault(self, answer, code, message=None):
        self.assertEqual(answer.status, 500, answer.body)
        fault = answer.fault()
        self.assertIsNotNone(fault, answer.body)
        self.assertEqual(fault[0].split(":")[-1] if code.count(":") == 0 else fault[0], code)
        if message is not None:
            self.assertEqual(fault[1], message)

    def assertObs(self, answer, code):
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.text("FECAEDetResponse/Resultado"), "R", answer.body)
        codes = [text(o, "Code") for o in answer.xml.iter() if local(o.tag) == "Obs"]
        self.assertIn(str(code), codes, answer.body)
        self.assertEqual(answer.text("FECAEDetResponse/CAE"), "")

    def assertGranted(self, answer):
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.text("FECAEDetResponse/Resultado"), "A", answer.body)
        cae = answer.text("FECAEDetResponse/CAE")
        self.assertRegex(cae, r"^\d{14}$")
        return cae

    def assertErr(self, answer, code):
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.text("Errors/Err/Code"), str(code), answer.body)
