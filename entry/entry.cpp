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

#ifdef _WIN32
const char kProgramName[] = "vandrel.exe";
#else
const char kProgramName[] = "vandrel";
#endif

}  // namespace

EComponentNotCreated::EComponentNotCreated()
    : Exception(
          "No se pudo crear la instancia de QORBIX. Por favor, ejecute registrar.exe. "
          "Si esta en Windows 7 ejecutelo en \"Modo Administrador\" (opcion del menu "
          "contextual)."),
#ifdef _WIN32
      hint_(
          "Sin derechos de administrador, registrelo solo para su usuario: "
          "regsvr32 /n /i:user qorbix.dll, en la carpeta de vandrel.exe.") {
}
#else
      hint_(
          "Sin derechos de administrador, registrelo solo para su usuario: "
          "./regsvr libqorbix.so, en la carpeta de vandrel.") {
}
#endif

// The copy registered in vandrel's own folder serves first; when another
// folder's serves, the console says which.
ComPtr<Iwsfev1> CreateComponent(const RunSettings& settings) {
  std::string other_folder;
  ComPtr<Iwsfev1> component;
  try {
    component = CreateComInstancePreferring<Iwsfev1>(settings.app_dir, CLSID_Cowsfev1, IID_Iwsfev1,
                                                     settings.class_registry, &other_folder);
  } catch (...) {
    throw EComponentNotCreated();
  }
  if (!other_folder.empty())
    ConsoleWriteLine("Se usa el componente QORBIX registrado en la carpeta " + other_folder +
                         " (la carpeta de " + kProgramName + " no tiene uno registrado).",
                     settings.ansi_code_page);
  return component;
}

std::unique_ptr<DbConnection> ConnectTables(const std::string& app_dir,
                                            const std::string& ansi_code_page) {
  std::string text = kConnectionString;
  return std::make_unique<DbConnection>(text.replace(text.find("%s"), 2, app_dir), ansi_code_page);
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
  RunDiagnosis(settings, *tables, [&settings] { return CreateComponent(settings); });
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
  else if (command == "padron") RunPadron(settings, parser, component);
}
