#include "entry/entry.h"

#include "commands/afip_runs/runs.h"
#include "commands/caea/caea_command.h"
#include "commands/certificate_request/certificate_request.h"
#include "commands/diagnosis/diagnosis.h"
#include "commands/table_edits/commands.h"

namespace {

const char kConnectionString[] =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Extended Properties=dBase "
    "III;Persist Security Info=False";

}  // namespace

ComPtr<Iwsfev1> CreateComponent(const ClassRegistryPaths& registry) {
  try {
    return CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1, registry);
  } catch (...) {
    throw Exception(
        "No se pudo crear la instancia de QORBIX. Por favor, ejecute registrar.exe. "
        "Si esta en Windows 7 ejecutelo en \"Modo Administrador\" (opcion del menu "
        "contextual).");
  }
}

std::unique_ptr<DbConnection> ConnectTables(const std::string& app_dir,
                                            const std::string& ansi_code_page) {
  std::string text = kConnectionString;
  return std::make_unique<DbConnection>(text.replace(text.find("%s"), 2, app_dir),
                                        ansi_code_page);
}

// csr needs no component at all; diag makes its own, for a shop that has
// not registered it yet must still be told so as one of its checks.
bool DispatchWithoutComponent(const RunSettings& settings, const ParameterParser& parser) {
  if (settings.command == "csr") {
    RunCertificateRequest(settings, parser);
    return true;
  }
  if (settings.command != "diag") return false;
  std::unique_ptr<DbConnection> tables = ConnectTables(settings.app_dir, settings.ansi_code_page);
  RunDiagnosis(settings, *tables, [&settings] { return CreateComponent(settings.class_registry); });
  return true;
}

void Dispatch(const RunSettings& settings, ParameterParser& parser, DbConnection& tables,
              Iwsfev1* component, OutcomeReporter& reporter) {
  const std::string& command = settings.command;
  if (command == "aut") RunAuthorize(settings, tables, component, reporter);
  else if (command == "adf") AddInvoiceLine(tables, parser, settings.date_separator);
  else if (command == "adt") AddTaxLine(tables, parser);
  else if (command == "clr") ClearTables(tables);
  else if (command == "cmp") RunQuery(settings, tables, component, reporter);
  else if (command == "caea") RunCaea(settings, tables, component, reporter);
}
