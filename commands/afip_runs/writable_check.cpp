#include "commands/afip_runs/writable_check.h"

#include "platform/whole_file.h"
#include "sale/optional_columns.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

const char kNothingSent[] = " No se envio nada a la AFIP.";

// The columns the run writes, the width each one's value needs whole (a
// CAE is 14 digits, its due date yyyymmdd; an error text is cut to its
// column) and the width the guide gives it.
struct OutcomeColumn {
  const char* name;
  int needs;
  int usual;
  const char* holds;
};

const OutcomeColumn kOutcomeColumns[] = {{"cae", 14, 14, "el CAE"},
                                         {"vto", 8, 8, "el vencimiento del CAE"},
                                         {"error", 1, 254, "los errores"}};

void CheckColumn(DbConnection& tables, const OutcomeColumn& c) {
  DbConnection::Column column;
  if (!tables.FindColumn("fact_e", c.name, &column))
    throw Exception("La tabla FACT_E no tiene la columna " + UpperName(c.name) +
                    ", donde vandrel anota " + c.holds + ": agreguela como texto, C(" +
                    std::to_string(c.usual) + "), y ejecute lo mismo de nuevo." + kNothingSent);
  if (column.type != 'C' || column.length < c.needs)
    throw Exception("La columna " + ColumnLabel("fact_e", c.name) + " no puede guardar entero " +
                    c.holds + ": debe ser de texto, C(" + std::to_string(c.usual) +
                    "). Cambiela en la tabla y ejecute lo mismo "
                    "de nuevo." +
                    kNothingSent);
}

// The folder takes the QR images and whatever the run leaves beside the
// tables: a file made and removed at once tells.
void CheckFolder(const std::string& folder) {
  const std::string probe = folder + "vandrel-escritura.tmp";
  try {
    WriteWholeFile(probe, "");
    RemoveFile(probe);
  } catch (const std::exception& e) {
    throw Exception("No se puede escribir en la carpeta " + folder + " de vandrel y las tablas (" +
                    e.what() +
                    "): dele permiso de escritura al usuario que ejecuta vandrel y ejecute lo "
                    "mismo de nuevo." +
                    kNothingSent);
  }
}

}  // namespace

void RefuseWhatCannotBeWritten(const RunSettings& settings, DbConnection& tables) {
  std::string refusal = tables.WriteRefusal("fact_e");
  if (!refusal.empty()) throw Exception(refusal + kNothingSent);
  for (const OutcomeColumn& c : kOutcomeColumns) CheckColumn(tables, c);
  CheckFolder(settings.app_dir);
}

}  // namespace vandrel::afip_runs
