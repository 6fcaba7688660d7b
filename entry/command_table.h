// The commands vandrel knows, one row each: the one place a command is
// named and what it needs is said. The run's settings learn from the row
// what the run layer must know of the command (RunSettings' flags).
#ifndef VANDREL_ENTRY_COMMAND_TABLE_H_
#define VANDREL_ENTRY_COMMAND_TABLE_H_

#include <string>

#include "component/api/iwsfev1.h"
#include "dbase/db.h"
#include "run/parameter_parser.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "entry/layer.h"

namespace vandrel::entry {

// What a command runs on. `tables` and `component` are null for a command
// that does not need the component: it makes what it uses itself.
struct CommandRun {
  const RunSettings& settings;
  ParameterParser& parser;
  DbConnection* tables;
  Iwsfev1* component;
  OutcomeReporter& reporter;
};

struct Command {
  const char* name;
  // The tables are connected and the component made before it runs, and
  // failing to make it is the run's failure. csr needs neither; diag makes
  // them itself, since a component that cannot be made is one of its
  // findings.
  bool needs_component;
  // Reads the run's parameters: cuit, the range, modo, debug and stop.
  bool takes_selection;
  // Its failures are written into the selected rows of fact_e too.
  bool reports_in_rows;
  // Reads "-informar".
  bool takes_informar;
  void (*run)(const CommandRun& run);
};

// The command run when the command line names none.
extern const char kDefaultCommand[];

// The row of `name`; nullptr for a name no command has.
const Command* FindCommand(const std::string& name);

// The row's flags into the settings, before the command line's parameters
// are read (ReadRunSettings). A name no command has sets none.
void ApplyCommandFlags(const Command* command, RunSettings* settings);

}  // namespace vandrel::entry

#endif  // VANDREL_ENTRY_COMMAND_TABLE_H_
