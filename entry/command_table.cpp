/*
 * Ties each command name to the function that runs it and to the flags that say what it needs. The
 * small adapters give all commands one signature, passing on from CommandRun just what each one
 * takes. FindCommand yields a row, ApplyCommandFlags copies three of its flags into the settings,
 * and the row's run pointer starts the command.
 */
#include "entry/command_table.h"

#include <memory>

#include "commands/afip_runs/runs.h"
#include "commands/caea/caea_command.h"
#include "commands/certificate_request/certificate_request.h"
#include "commands/diagnosis/diagnosis.h"
#include "commands/table_edits/commands.h"
#include "entry/entry.h"
#include "entry/layer.h"

namespace vandrel::entry {

namespace {

// Dereferences r.tables, as the other adapters that pass *r.tables do, so its row must have
// needs_component set: without it the pointer is null.
void Authorize(const CommandRun& r) {
  RunAuthorize(r.settings, *r.tables, r.component, r.reporter);
}
void Query(const CommandRun& r) { RunQuery(r.settings, *r.tables, r.component, r.reporter); }
void Caea(const CommandRun& r) { RunCaea(r.settings, *r.tables, r.component, r.reporter); }
void Padron(const CommandRun& r) { RunPadron(r.settings, r.parser, r.component); }
void AddInvoice(const CommandRun& r) {
  AddInvoiceLine(*r.tables, r.parser, r.settings.date_separator);
}
void AddTax(const CommandRun& r) { AddTaxLine(*r.tables, r.parser); }
void Clear(const CommandRun& r) { ClearTables(*r.tables); }
void CertificateRequest(const CommandRun& r) { RunCertificateRequest(r.settings, r.parser); }

void Diagnose(const CommandRun& r) {
  const RunSettings& settings = r.settings;
  std::unique_ptr<DbConnection> tables = ConnectTables(settings.app_dir, settings.ansi_code_page);
  // Passes a function that makes the component, not the component itself, so that a failure to
  // create it arises inside the diagnosis and can be reported there.
  RunDiagnosis(settings, *tables, [&settings] { return CreateComponent(settings); });
}

// name, needs_component, takes_selection, reports_in_rows, takes_informar, run
const Command kCommands[] = {
    {"aut", true, true, true, false, Authorize},
    {"cmp", true, true, true, false, Query},
    {"caea", true, true, false, true, Caea},
    {"padron", true, true, false, false, Padron},
    {"adf", true, false, false, false, AddInvoice},
    {"adt", true, false, false, false, AddTax},
    {"clr", true, false, false, false, Clear},
    {"diag", false, true, false, false, Diagnose},
    {"csr", false, false, false, false, CertificateRequest},
};

}  // namespace

// Must equal the name of a row, or FindCommand returns nullptr for it.
const char kDefaultCommand[] = "aut";

const Command* FindCommand(const std::string& name) {
  // The match is exact, case included: "AUT" finds nothing. The returned pointer stays valid, as
  // the table is static.
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void ApplyCommandFlags(const Command* command, RunSettings* settings) {
  // With no command the settings keep the flags they had.
  if (command == nullptr) return;
  settings->takes_selection = command->takes_selection;
  settings->reports_in_rows = command->reports_in_rows;
  settings->takes_informar = command->takes_informar;
}

}  // namespace vandrel::entry
