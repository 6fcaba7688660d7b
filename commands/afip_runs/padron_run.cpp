// The "padron" run: what AFIP knows of a buyer, by its CUIT, printed and
// written to salida as key=value lines: the register's name, address,
// state and VAT condition, and the FCE obligation. A register that cannot
// tell says so in error_padron, with AFIP's text, and the rest is still
// given; so does the FCE service in error_fce.
#include <string>
#include <vector>

#include "commands/afip_runs/buyer_register.h"
#include "commands/afip_runs/runs.h"
#include "platform/rtl.h"
#include "run/ansi_file.h"
#include "run/cae_journal.h"
#include "run/parameter_parser.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

void Add(std::vector<std::string>* lines, const char* key, const std::string& value) {
  if (!value.empty()) lines->push_back(std::string(key) + "=" + value);
}

void AddRegister(BuyerRegister& buyers, double cuit, std::vector<std::string>* lines) {
  RegisterFacts r;
  try {
    r = buyers.Person(cuit);
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  Add(lines, "nombre", r.name);
  Add(lines, "domicilio", r.address);
  Add(lines, "estado", r.state);
  if (r.condition != 0) {
    Add(lines, "condicion_iva", std::to_string(r.condition));
    Add(lines, "condicion_iva_desc", ConditionName(r.condition));
  }
  Add(lines, "monotributo_categoria", r.category);
  Add(lines, "error_padron", r.error);
}

void AddFce(BuyerRegister& buyers, double cuit, std::vector<std::string>* lines) {
  FceFacts f;
  try {
    f = buyers.Fce(cuit, JournalTime().substr(0, 8));
  } catch (const std::exception& e) {
    f.error = e.what();
  }
  Add(lines, "fce_obligado", f.obliged);
  Add(lines, "fce_desde", f.from);
  Add(lines, "error_fce", f.error);
}

}  // namespace

void RunPadron(const RunSettings& settings, const ParameterParser& parser, Iwsfev1* component) {
  parser.CheckParam("doc");
  const std::string doc = Trim(parser.AsString("doc"));
  // Refused before any request: AFIP would only answer that it has no such
  // person, after a login.
  const std::string refusal = CuitRefusal(doc);
  if (!refusal.empty()) throw Exception(refusal);
  Wsfev1Proxy wsfe(component);
  BuyerRegister buyers(settings, wsfe);
  const double cuit = StrToFloat(doc);
  std::vector<std::string> lines;
  AddRegister(buyers, cuit, &lines);
  AddFce(buyers, cuit, &lines);
  for (const std::string& line : lines) ConsoleWriteLine(line, settings.ansi_code_page);
  if (!settings.output_file.empty())
    WriteAnsiLines(settings.output_file, lines, settings.ansi_code_page);
}

}  // namespace vandrel::afip_runs
