/*
 * Makes the two things commands work on: the component, from the class registry, and the
 * connection to the tables in the program's folder. The messages and the program name they show
 * depend on the platform the build is for.
 */
#include "entry/entry.h"
#include "entry/layer.h"

namespace vandrel::entry {

namespace {

// The %s is filled in by ConnectTables with a plain text replacement, not by a printf-style call.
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
  // Stays empty unless the object came from another folder, which is what the console notice below
  // depends on.
  std::string other_folder;
  ComPtr<Iwsfev1> component;
  try {
    component = CreateComInstancePreferring<Iwsfev1>(settings.app_dir, CLSID_Cowsfev1, IID_Iwsfev1,
                                                     settings.class_registry, &other_folder);
  } catch (...) {
    // Replaces whatever was thrown, so callers have one type to catch; the original cause is not
    // passed on.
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
  // For the folder C:\v the text reads "Data Source=C:\v;". Percent signs in the folder's name are
  // left alone. The constant must keep its %s: without it find gives npos and replace throws
  // std::out_of_range.
  return std::make_unique<DbConnection>(text.replace(text.find("%s"), 2, app_dir), ansi_code_page);
}

}  // namespace vandrel::entry
