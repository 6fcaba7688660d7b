// What AFIP knows of a buyer, end to end: "vandrel padron" asks the
// sandbox's register and FCE service as AFIP's, each with its own ticket,
// and VANDREL_PADRON fills the buyer's VAT condition of vouchers whose rows
// give none.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

// Begins with a comma because it is appended to the street and number: "AV CORRIENTES 716" plus
// this gives the whole domicilio value expected of the program.
const char kAddress[] = ", SAN NICOLAS, 1043, CIUDAD AUTONOMA BUENOS AIRES";

// Each --persona value reads CUIT:condition:name, and the condition is the code the tests expect
// back, so "20123456786:6:..." must come out as condicion_iva=6. The 0 entry stands for a person
// whose condition cannot be told: its case expects error_padron where the others have
// condicion_iva. 30700000024 is given only an FCE amount, no person. Changing an entry here means
// changing the expected lines below.
SandboxOptions Register() {
  SandboxOptions o;
  o.extra = {"--persona",      "30712345671:1:METALURGICA DEL SUR SA",
             "--persona",      "20123456786:6:PEREZ JUAN CARLOS",
             "--persona",      "30700000016:4:FUNDACION SOLIDARIA",
             "--persona",      "27234567891:5:GOMEZ ANA",
             "--persona",      "30700000032:0:COOPERATIVA DEL OESTE",
             "--persona",      "30500010912:6:SERVICIOS INTEGRALES SRL",
             "--fce-obligado", "30700000024:1950000.00"};
  return o;
}

struct PadronCase {
  const char* name;
  const char* cuit;
  std::vector<std::string> lines;  // the result file's, in order
};

// Every line ends in CR LF, the last one too. The result is compared with the whole file, so a
// missing, extra or reordered line fails the case.
std::string FileOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST_F(VandrelE2e, PadronTellsWhatAfipKnowsOfABuyer) {
  const PadronCase cases[] = {
      {"VAT registered",
       "30712345671",
       {"nombre=METALURGICA DEL SUR SA", std::string("domicilio=AV CORRIENTES 3271") + kAddress,
        "estado=ACTIVO", "condicion_iva=1", "condicion_iva_desc=IVA Responsable Inscripto",
        "fce_obligado=N"}},
      {"Monotributo",
       "20123456786",
       {"nombre=PEREZ JUAN CARLOS", std::string("domicilio=AV CORRIENTES 4586") + kAddress,
        "estado=ACTIVO", "condicion_iva=6", "condicion_iva_desc=Responsable Monotributo",
        "monotributo_categoria=H LOCACIONES DE SERVICIO", "fce_obligado=N"}},
      {"VAT exempt",
       "30700000016",
       {"nombre=FUNDACION SOLIDARIA", std::string("domicilio=AV CORRIENTES 716") + kAddress,
        "estado=ACTIVO", "condicion_iva=4", "condicion_iva_desc=IVA Sujeto Exento",
        "fce_obligado=N"}},
      {"final consumer",
       "27234567891",
       {"nombre=GOMEZ ANA", std::string("domicilio=AV CORRIENTES 491") + kAddress, "estado=ACTIVO",
        "condicion_iva=5", "condicion_iva_desc=Consumidor Final", "fce_obligado=N"}},
      // Not among the sandbox's persons: a synthetic company.
      {"FCE obliged",
       "30700000024",
       {"nombre=EMPRESA 30700000024 SA", std::string("domicilio=AV CORRIENTES 724") + kAddress,
        "estado=ACTIVO", "condicion_iva=1", "condicion_iva_desc=IVA Responsable Inscripto",
        "fce_obligado=S", "fce_desde=1950000.00"}},
      {"unknown to the register",
       "55000002207",
       {"error_padron=No existe persona con ese Id", "fce_obligado=N"}},
      {"the register cannot tell its condition",
       "30700000032",
       {"nombre=COOPERATIVA DEL OESTE", std::string("domicilio=AV CORRIENTES 732") + kAddress,
        "estado=ACTIVO",
        "error_padron=El contribuyente cuenta con impuestos con baja de oficio por Decreto "
        "1299/98",
        "fce_obligado=N"}},
  };
  // One sandbox serves all seven runs: the call counts after the loop are totals over the cases,
  // and ticket reuse can only show because it is not restarted between them.
  StartWith(Register());
  for (const PadronCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The runs share one output path, so text left over from the previous case would also break
    // the exact comparison.
    ProcessResult run =
        Vandrel({"padron", "-cuit", kIssuerCuit, "-doc", c.cuit, "-salida", dir_ / "padron.txt"});
    EXPECT_EQ(ReadFile(dir_ / "padron.txt"), FileOf(c.lines)) << run.out << sandbox_->Log();
    // The console may carry other text, so here each line only has to appear somewhere, in no
    // given order.
    for (const std::string& line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos);
  }
  // Each service its own ticket, got once and kept for the next runs.
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 2);
  // Seven cases, one question each to both services. The person unknown to the register still gets
  // its FCE question, hence the fce_obligado line next to its error_padron.
  EXPECT_EQ(sandbox_->Calls("getPersona_v2"), 7);
  EXPECT_EQ(sandbox_->Calls("consultarMontoObligadoRecepcion"), 7);
}

TEST_F(VandrelE2e, PadronRefusesWhatIsNoCuitBeforeAskingAfip) {
  StartWith(Register());
  // The first differs from a valid CUIT only in its check digit: weights 5,4,3,2,7,6,5,4,3,2 over
  // 3050001091 add up to 64, 64 mod 11 is 9, and 11 - 9 gives 2, not 3. The second lacks that
  // digit, and the third is the valid number written with hyphens.
  const std::pair<const char*, std::string> cases[] = {
      {"30500010913", "La CUIT 30500010913 no es valida: su digito verificador no corresponde."},
      {"3050001091", "La CUIT \"3050001091\" no es valida: debe tener 11 digitos, sin guiones."},
      {"30-50001091-2",
       "La CUIT \"30-50001091-2\" no es valida: debe tener 11 digitos, sin guiones."},
  };
  for (const auto& c : cases) {
    ProcessResult run =
        Vandrel({"padron", "-cuit", kIssuerCuit, "-doc", c.first, "-salida", dir_ / "padron.txt"});
    EXPECT_NE(run.out.find(c.second), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir_ / "padron.txt"), "codigo=0\r\ndescripcion=" + c.second + "\r\n");
  }
  // No login either: the refusal comes before a ticket is requested, not merely before the
  // register is asked.
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 0);
  EXPECT_EQ(sandbox_->Calls("getPersona_v2"), 0);
}

// A class "A" voucher to a company, one row; `condition` its cond_iva
// (0: blank).
std::string CompanyRow(int pos, int nro, const char* cuit, int condition) {
  return "{\"tipo_comp\": 1, \"pos\": " + std::to_string(pos) +
         ", \"nro\": " + std::to_string(nro) + ", \"cuit\": " + cuit +
         ", \"tipodoc\": 80, \"fecha\": \"" + TodayInArgentina() +
         "\", \"total\": 0, \"parcial\": 100, \"iva\": 21, \"cond_iva\": " +
         std::to_string(condition) + "}";
}

// Declares cond_iva as an extra column of fact_e, which the rows of CompanyRow fill in.
std::string Tables(const std::vector<std::string>& rows) {
  std::string json = "{\"fact_e\": [";
  for (size_t i = 0; i < rows.size(); ++i) json += (i ? ", " : "") + rows[i];
  return json + "], \"columns\": {\"fact_e\": \"cond_iva N(2,0)\"}}";
}

// Gives the text between the opening tag and the next '<', so "<CondicionIVAReceptorId>6</..."
// yields "6". A detail without the tag yields "", which fails a comparison instead of throwing.
std::string SentCondition(const std::string& detail) {
  const std::string open = "<CondicionIVAReceptorId>";
  const size_t at = detail.find(open);
  if (at == std::string::npos) return "";
  return detail.substr(at + open.size(), detail.find('<', at + open.size()) - at - open.size());
}

TEST_F(VandrelE2e, PadronSettingFillsTheBuyersConditionTheRowsLack) {
  StartWith(Register());
  env_.push_back({"VANDREL_PADRON", "1"});
  const char kMonotributo[] = "30500010912";
  const char kUntold[] = "30700000032";
  // Five vouchers but only two CUITs to look up: two blank rows share kMonotributo, the third has
  // its own condition, kUntold is blank, and the "B" voucher on point of sale 3 names no company.
  MakeTables(dir_.path(),
             Tables({CompanyRow(1, 1, kMonotributo, 0), CompanyRow(1, 2, kMonotributo, 0),
                     CompanyRow(1, 3, kMonotributo, 1), CompanyRow(2, 1, kUntold, 0),
                     Row(3, 1, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  ExpectTableHoldsWhatAfipGranted(5);
  const std::string told =
      "Condicion frente al IVA de 30500010912 segun AFIP: 6 (Responsable "
      "Monotributo)";
  EXPECT_EQ(Count(run.out, told), 1) << run.out;
  EXPECT_NE(run.out.find("El padron de AFIP no informa la condicion frente al IVA de 30700000032"),
            std::string::npos)
      << run.out;
  // Keys are type|point of sale|number. A voucher that was never sent reads as an empty detail, so
  // its expectation fails.
  std::map<std::string, std::string> sent = sandbox_->SentDetails();
  EXPECT_EQ(SentCondition(sent["1|1|1"]), "6");
  EXPECT_EQ(SentCondition(sent["1|1|2"]), "6");
  EXPECT_EQ(SentCondition(sent["1|1|3"]), "1") << "the rows' own condition stands";
  EXPECT_EQ(SentCondition(sent["1|2|1"]), "1") << "untold: as without the setting";
  EXPECT_EQ(SentCondition(sent["6|3|1"]), "5");
  EXPECT_EQ(sandbox_->Calls("getPersona_v2"), 2) << "once per CUIT";

  // The day's next run asks nothing of what the register told today.
  MakeTables(dir_.path(), Tables({CompanyRow(1, 4, kMonotributo, 0)}));
  run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(SentCondition(sandbox_->SentDetails()["1|1|4"]), "6") << run.out;
  // The condition is told again in this run's output, although the call count below stays at the
  // first run's 2.
  EXPECT_EQ(Count(run.out, told), 1) << run.out;
  EXPECT_EQ(sandbox_->Calls("getPersona_v2"), 2);

  // Off, the rows and the component decide, as always.
  env_.clear();
  MakeTables(dir_.path(), Tables({CompanyRow(1, 5, kMonotributo, 0)}));
  run = Vandrel({"aut", "-cuit", kIssuerCuit});
  // The register's 6 was obtained earlier the same day, yet 1 is sent: with the setting off, a
  // kept answer is not used either.
  EXPECT_EQ(SentCondition(sandbox_->SentDetails()["1|1|5"]), "1") << run.out;
  EXPECT_EQ(run.out.find("segun AFIP"), std::string::npos);
  EXPECT_EQ(sandbox_->Calls("getPersona_v2"), 2);
}

}  // namespace
}  // namespace e2e
