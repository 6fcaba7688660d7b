// The settings of a run, read from the environment and the command line
// once, then read-only. This is the one place vandrel reads its
// environment; what lies below gets the values it needs from here.
#ifndef VANDREL_RUN_SETTINGS_H_
#define VANDREL_RUN_SETTINGS_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "com/class_registry_paths.h"
#include "run/endpoints.h"
#include "sale/voucher_key.h"
#include "run/layer.h"

namespace vandrel::run {

class ParameterParser;

struct RunSettings {
  std::string command;
  std::string command_line;
  std::string app_dir;      // the program's folder, trailing separator
  std::string output_file;  // salida; empty: no result file
  double cuit = 0;          // the issuer's tax id
  int32_t tipo = 0;         // voucher type of the range
  int32_t pos = 0;          // point of sale of the range; -1: every voucher
  int32_t desde = 0;        // first voucher number of the range
  int32_t hasta = 0;        // last voucher number of the range
  int32_t modo = 0;         // 0: testing endpoints, else production
  int32_t debug = 0;        // exactly 1 turns the exchange dumps on
  int32_t stop = 0;         // > 0: pause before ending
  // VANDREL_ESPERA: how long a statement waits for another program's lock
  // on a table, said once per wait; also how long fact_e's lock right after
  // a CAE is obtained is waited out, before the CAE is told as not stored.
  int32_t lock_wait_seconds = 60;
  // VANDREL_LOTE: the most vouchers one request carries; 0 when not set,
  // and AFIP's limit applies.
  int32_t batch_limit = 0;
  // VANDREL_PADRON=1: a voucher to a CUIT whose rows give no buyer's VAT
  // condition takes the one AFIP's register states.
  bool buyer_from_register = false;

  // From the environment (ReadEnvironmentSettings).
  std::string ansi_code_page;  // text files, console, tables without a driver byte
  // VANDREL_CODEPAGE named a code page this system does not know: the
  // failure to report, once the command line tells where. The system's
  // code page serves meanwhile, so that the report itself can be written.
  std::string code_page_failure;
  char date_separator = '/';  // the regional separator adf's dates need
  AfipHosts hosts;
  // VANDREL_PTOVTA_CAEA: the contingency points of sale, whose vouchers
  // are issued under a CAEA and never sent for a CAE.
  std::vector<int32_t> caea_points;
  bool IsCaeaPoint(int32_t point) const;
  // "caea -informar 1": inform AFIP of the vouchers issued under a CAEA.
  int32_t informar = 0;
  ClassRegistryPaths class_registry;
  // True once the command line has given every run parameter: from then on
  // the run's selection is known.
  bool selection_read = false;
  // What the command is, from the entry's command table: it reads the run
  // parameters, its failures go into fact_e's rows too, it reads
  // "-informar".
  bool takes_selection = false;
  bool reports_in_rows = false;
  bool takes_informar = false;

  bool EveryVoucher() const { return pos == -1; }
  // The condition on fact_e's rows of the vouchers the run selects; empty
  // for every voucher.
  std::string RangeCondition() const;
  // The voucher a failure belongs to before a run has taken one.
  VoucherKey FirstOfRange() const { return VoucherKey{tipo, pos, desde}; }
};

// A variable the settings read. `documented`: a setting of the README's
// table; the others belong to the user's session (HOME, say).
struct EnvironmentVariable {
  const char* name;
  bool documented;
};

// Every variable ReadEnvironmentSettings reads, in the README's order.
const std::vector<EnvironmentVariable>& EnvironmentVariables();

// Fills the environment's part of the settings.
void ReadEnvironmentSettings(RunSettings* settings);

// Reads salida and, for a command that takes a selection, the run parameters, in the order
// the calling application's errors expect; `settings` keeps what was read
// when a parameter fails to convert. An earlier run's result file is
// removed as soon as salida is known.
void ReadRunSettings(const ParameterParser& parser, RunSettings* settings);

// The message of a wait for a table another program locks, or for its
// record `record` (from 1; 0 names the table alone), begun at `since`:
// said on the console once per wait.
std::string LockWaitMessage(const std::string& table, uint32_t record, std::time_t since);

// The line that names a damaged record of `table` (from 1), which no
// statement reads: said on the console once per record and run.
std::string DamagedRecordMessage(const std::string& table, uint32_t record);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_SETTINGS_H_
