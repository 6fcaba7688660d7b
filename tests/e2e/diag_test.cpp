// vandrel diag, against the sandbox: once healthy and once with each fault
// it names, each line in its place, the checks that depend on a failed one
// said to be skipped, and the tables untouched.
#include <functional>
#include <regex>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// Runs vandrel diag once for each row of a table of cases and checks the fragments the row
// expects, in order, against what the command printed. A row sets the sandbox's switches and
// clock, the CUIT passed to diag, and an optional fault, which is a method of the fixture. The
// loop rebuilds files, registration, ticket cache, sandbox and tables before it applies the fault,
// so a case does not inherit the damage of the one before. Last, it compares fact_e's bytes from
// before and after the run.
const char kOtherCuit[] = "20222222223";

// Each search starts where the previous match ended, so parts may have other text between them but
// may not overlap. A match of 9 characters at 50 makes the next search begin at 59. A missing part
// fails the test without moving the position, so the parts after it are still checked.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << "\"" << part << "\", in order, in:\n" << text;
    if (found != std::string::npos) at = found + part.size();
  }
}

// The faults are public because the table takes their addresses, as in &DiagE2e::Unregister, from
// the test's derived class, where protected members could not be named that way.
class DiagE2e : public VandrelE2e {
 public:
  // The faults a case sets up. An issuer certificate for the test PKI's key that expired yesterday.
  void PutExpiredCertificate() {
    // The request goes into the case's own directory, leaving the PKI's folder as it was. It is
    // made with the PKI's clave.key, so certificate and key still match and the date is the one
    // thing wrong.
    const std::string pki = pki_->path(), csr = dir_ / "expired.csr";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"/usr/bin/openssl", "req", "-new", "-key", pki + "/clave.key",
                                   "-out", csr, "-subj",
                                   std::string("/CN=expired/serialNumber=CUIT ") + kIssuerCuit},
          std::vector<std::string>{"/usr/bin/openssl", "x509", "-req", "-in", csr, "-CA",
                                   pki + "/ca.crt", "-CAkey", pki + "/ca.key", "-set_serial", "9",
                                   "-days", "-1", "-out", dir_ / "certificado.crt"}}) {
      // The second command reads the request the first one writes, so a failure stops here. ASSERT
      // returns from this method alone; the test's loop goes on with the failure recorded.
      ProcessResult r = RunProcess(command);
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
  }
  // Replaces the key and leaves certificado.crt alone, so the two files no longer belong together.
  void PutOtherKey() {
    fs::copy_file(other_pki_ + "/clave.key", dir_ / "clave.key",
                  fs::copy_options::overwrite_existing);
  }
  // Undoes the registration the loop has just made; the next case registers the component again.
  void Unregister() {
    ProcessResult r = RunProcess({dir_ / "regsvr", "/u", "/s", dir_ / "libqorbix.so"}, Options());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // AFIP authorises vouchers 1 and 2; the table then has 2 without a CAE.
  void NumberBehindAfips() {
    MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21), Row(1, 2, 100, 21)}));
    // This run goes to the same sandbox diag will ask, and that is what moves AFIP's last number
    // to 2.
    ProcessResult r = Vandrel({"aut", "-cuit", kIssuerCuit});
    ASSERT_EQ(Count(r.out, "Felicitaciones"), 2) << r.out;
    // With AFIP at 2 and the first voucher without a CAE also 2, the next free number is 3, which
    // the case expects diag to suggest.
    MakeTables(dir_.path(), FactE({Row(1, 2, 100, 21)}));
  }
};

struct DiagCase {
  const char* name;
  std::vector<std::string> sandbox;  // its switches
  // Seconds the sandbox's clock runs ahead of ours: 7200 makes this computer look 2 h 0 min slow.
  long long clock_offset_s;
  // Runs once sandbox and tables are ready; nullptr leaves the case without one.
  std::function<void(DiagE2e*)> fault;
  // Goes to diag as -cuit; the certificate stays the issuer's whatever this says.
  const char* cuit;
  std::vector<std::string> lines;  // what the output says, in this order
};

TEST_F(DiagE2e, ChecksInOrderAndNamesEachFault) {
  const std::string ok_files = "Certificado y clave: OK (";
  // One fragment over two lines, so the second must follow the first directly.
  const std::string skipped_tables =
      "Puntos de venta: no se verifico, porque no se pudo ingresar a AFIP.\n"
      "Numeracion: no se verifico, porque no se pudo ingresar a AFIP.";
  // A skipped check does not count as a problem. The expired certificate gives 2, itself and the
  // refused login, with both table checks skipped; hosts down gives 3: clock, servers and login.
  const DiagCase cases[] = {
      {"healthy",
       {"--pto-vta", "1"},
       0,
       nullptr,
       kIssuerCuit,
       {"Diagnostico para la CUIT 20111111112, en homologacion:\n", "Componente QORBIX: OK\n",
        ok_files, "CUIT 20111111112, vence el ",
        "Reloj: OK (diferencia con AFIP: ", "Servidores de AFIP: OK\n", "Ingreso a AFIP: OK\n",
        "Puntos de venta: OK (habilitados para CAE: 1)\n",
        "Numeracion tipo 6, punto de venta 1: OK (ultimo autorizado en AFIP: 0; proximo en "
        "FACT_E: 1)\n",
        "Todo en orden: puede autorizar comprobantes con vandrel aut.\n"}},
      {"component not registered",
       {},
       0,
       &DiagE2e::Unregister,
       kIssuerCuit,
       {"Componente QORBIX: No se pudo crear la instancia de QORBIX. Por favor, ejecute "
        "registrar.exe.",
        ok_files, "Reloj: no se verifico, porque el componente no funciona.\n",
        "Servidores de AFIP: no se verifico", "Ingreso a AFIP: no se verifico",
        "Puntos de venta: no se verifico", "Numeracion: no se verifico",
        "Hay 1 problema: resuelvalos"}},
      {"expired certificate",
       {},
       0,
       &DiagE2e::PutExpiredCertificate,
       kIssuerCuit,
       {"Componente QORBIX: OK", "Certificado y clave: El certificado vencio el ",
        "pida uno nuevo a AFIP", "Reloj: OK", "Servidores de AFIP: OK",
        "Ingreso a AFIP: Error de login: ", skipped_tables, "Hay 2 problemas"}},
      {"certificate of another CUIT",
       {},
       0,
       nullptr,
       kOtherCuit,
       {"Certificado y clave: El certificado es de la CUIT 20111111112, no de la "
        "20222222223: use el certificado de esta CUIT o corrija -cuit.",
        "Ingreso a AFIP: OK",
        "Puntos de venta: AFIP no acepta el certificado para facturar con la CUIT "
        "20222222223",
        "Numeracion tipo 6, punto de venta 1: AFIP no acepta el certificado"}},
      {"key that does not match",
       {},
       0,
       &DiagE2e::PutOtherKey,
       kIssuerCuit,
       {"Certificado y clave: La clave ", "clave.key no corresponde al certificado ", "Reloj: OK",
        "Ingreso a AFIP: no se verifico, porque no hay un certificado con su clave que se "
        "pueda usar.",
        "Puntos de venta: no se verifico, porque no se pudo ingresar a AFIP.", "Hay 1 problema"}},
      {"clock two hours off",
       {},
       7200,
       nullptr,
       kIssuerCuit,
       {"Certificado y clave: OK",
        "Reloj: El reloj de esta computadora esta atrasado 2 h 0 min respecto del de AFIP, "
        "que no acepta mas de 5 minutos de diferencia",
        "Servidores de AFIP: OK", "Ingreso a AFIP: Error de login: ", skipped_tables}},
      {"hosts down",
       {"--unreachable", "all"},
       0,
       nullptr,
       kIssuerCuit,
       {"Reloj: No se pudo consultar la hora de AFIP: Sin respuesta de ",
        "Servidores de AFIP: Sin respuesta de ", "Ingreso a AFIP: Error de login: ",
        "Puntos de venta: no se verifico, porque AFIP no responde.",
        "Numeracion: no se verifico, porque AFIP no responde.", "Hay 3 problemas"}},
      {"point of sale not enabled",
       {"--pto-vta", "2"},
       0,
       nullptr,
       kIssuerCuit,
       {"Ingreso a AFIP: OK",
        "Puntos de venta: El punto de venta 1 de FACT_E no esta habilitado para web "
        "services. Habilitados para CAE: 2. Habilitelo en AFIP",
        "Hay 1 problema"}},
      {"numbers behind AFIP's",
       {},
       0,
       &DiagE2e::NumberBehindAfips,
       kIssuerCuit,
       {"Puntos de venta: OK (AFIP no informa ninguno; en homologacion acepta cualquiera)",
        "Numeracion tipo 6, punto de venta 1: AFIP ya autorizo hasta el 2 y el primer "
        "comprobante sin CAE de FACT_E es el 2: si ya se enviaron y su CAE no llego a la "
        "tabla, vandrel aut lo recupera; si no, renumerelos desde el 3.",
        "Hay 1 problema"}},
  };
  // Numbers the cache and state directories, since all cases share one dir_.
  int n = 0;
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    // Each case on its own files, registration, sandbox and kept tickets.
    for (const char* f : {"certificado.crt", "clave.key"})
      fs::copy_file(pki_->path() + "/" + f, dir_ / f, fs::copy_options::overwrite_existing);
    // Needed in each round because the case that unregisters the component would otherwise break
    // those after it.
    ProcessResult reg = RunProcess({dir_ / "regsvr", "/s", dir_ / "libqorbix.so"}, Options());
    ASSERT_EQ(reg.exit_code, 0) << reg.err;
    // A ticket kept from an earlier case could stand in for a login this one expects to fail.
    cache_ = dir_ / ("cache" + std::to_string(n));
    SandboxOptions o;
    o.pki = pki_->path();
    o.state = dir_ / ("state" + std::to_string(n));
    o.extra = c.sandbox;
    o.clock_offset_s = c.clock_offset_s;
    // Ends the old sandbox first; the assignment alone would build the new one while the old still
    // lived.
    sandbox_.reset();
    sandbox_ = std::make_unique<Sandbox>(o);
    MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
    if (c.fault) c.fault(this);

    // Read after the fault, which may itself rewrite the table, so a difference found later comes
    // from diag.
    const std::string table = ReadFile(dir_ / "fact_e.dbf");
    ProcessResult run = Vandrel({"diag", "-cuit", c.cuit});
    // Its first line, after the command line's echo, names the version, so
    // that a support call knows the build.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("^diag [^\n]*\r?\nvandrel [0-9]+\\.[0-9]+\\.[0-9]+\r?\nDiagnostico")))
        << run.out;
    ExpectInOrder(run.out, c.lines);
    EXPECT_EQ(ReadFile(dir_ / "fact_e.dbf"), table) << "diag wrote into fact_e";
  }
}

}  // namespace
}  // namespace e2e
