#include "frontend/entry.h"

#include <unistd.h>

#include "component/iwsfev1.h"
#include "frontend/run_context.h"
#include "frontend/uParserParametros.h"
#include "platform/com.h"
#include "platform/rtl.h"
#include "tables/commands.h"
#include "workflow/runs.h"

void ReadRunSettings(const TParserParametros& parser) {
  RunContext& run = Run();
  if (parser.Exists("salida")) {
    run.output_file = parser.AsString("salida");
    // The file of an earlier run must never be read as this run's outcome:
    // a run that ends with nothing to tell (say, its only voucher never
    // reached AFIP) leaves no file at all.
    unlink(run.output_file.c_str());
  }
  if (run.command != "aut" && run.command != "cmp") return;
  parser.CheckParam("cuit");
  run.cuit = parser.AsFloat("cuit");
  if (parser.Exists("pos")) {
    run.tipo = parser.AsInteger("tipo");
    run.pos = parser.AsInteger("pos");
    run.desde = parser.AsInteger("desde");
    run.nro = run.desde;
    run.hasta = parser.AsInteger("hasta");
  } else {
    run.pos = -1;
  }
  if (parser.Exists("modo")) run.modo = parser.AsInteger("modo");
  if (parser.Exists("debug")) run.debug = parser.AsInteger("debug");
  if (parser.Exists("stop")) run.stop = parser.AsInteger("stop");
}

void CreateComponent() {
  try {
    Run().component = CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  } catch (...) {
    throw Exception(
        "No se pudo crear la instancia de QORBIX. Por favor, ejecute registrar.exe. "
        "Si esta en Windows 7 ejecutelo en \"Modo Administrador\" (opcion del menu "
        "contextual).");
  }
}

void Dispatch(TParserParametros& parser) {
  const std::string& command = Run().command;
  if (command == "aut") RunAuthorize();
  else if (command == "adf") AddInvoiceLine(parser);
  else if (command == "adt") AddTaxLine(parser);
  else if (command == "clr") ClearTables();
  else if (command == "cmp") RunQuery();
}
