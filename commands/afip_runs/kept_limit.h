// AFIP's limit of vouchers per request (FECompTotXRequest), kept for the
// day in vandrel-lote.txt beside the journal, so that a day's later runs
// do not ask again. A line per environment and issuer, CR LF:
// "yyyymmdd;H;20123456789;250". The file is only a shortcut: a missing,
// damaged or older one costs one question to AFIP, and AFIP's refusal of
// a batch as too large (10004) asks again.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_KEPT_LIMIT_H_
#define VANDREL_COMMANDS_AFIP_RUNS_KEPT_LIMIT_H_

#include <cstdint>
#include <string>

#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

class KeptLimit {
 public:
  explicit KeptLimit(const RunSettings& settings);

  // Today's limit for the run's environment and issuer; 0 when none is
  // kept. Never raises.
  int32_t Read() const;
  // Keeps `limit` for today; never raises (a file that cannot be written
  // costs the next run a question).
  void Keep(int32_t limit) const;

  std::string Path() const;

 private:
  std::string Key() const;  // "yyyymmdd;H;cuit;"

  const RunSettings& settings_;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_KEPT_LIMIT_H_
