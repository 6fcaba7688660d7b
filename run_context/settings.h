// The run layer: what one start of vandrel is told (its settings), how its
// outcome is reported, the failure tied to a voucher and the parsed command
// line. It may use component/ and platform/; the commands (commands/afip_runs/,
// commands/table_edits/) and the entry (entry/) use it.
//
// The settings of a run, read from the command line once, then read-only.
#ifndef VANDREL_RUN_CONTEXT_SETTINGS_H_
#define VANDREL_RUN_CONTEXT_SETTINGS_H_

#include <cstdint>
#include <string>

#include "run_context/voucher_key.h"

class ParameterParser;

struct RunSettings {
  std::string command;
  std::string command_line;
  std::string app_dir;       // the program's folder, trailing separator
  std::string output_file;   // salida; empty: no result file
  double cuit = 0;           // the issuer's tax id
  int32_t tipo = 0;          // voucher type of the range
  int32_t pos = 0;           // point of sale of the range; -1: every voucher
  int32_t desde = 0;         // first voucher number of the range
  int32_t hasta = 0;         // last voucher number of the range
  int32_t modo = 0;          // 0: testing endpoints, else production
  int32_t debug = 0;         // exactly 1 turns the exchange dumps on
  int32_t stop = 0;          // > 0: pause before ending

  bool EveryVoucher() const { return pos == -1; }
  // The voucher a failure belongs to before a run has taken one.
  VoucherKey FirstOfRange() const { return VoucherKey{tipo, pos, desde}; }
};

// Reads salida and, for "aut", "cmp" and "diag", the run parameters, in the order
// the calling application's errors expect; `settings` keeps what was read
// when a parameter fails to convert. An earlier run's result file is
// removed as soon as salida is known.
void ReadRunSettings(const ParameterParser& parser, RunSettings* settings);

#endif  // VANDREL_RUN_CONTEXT_SETTINGS_H_
