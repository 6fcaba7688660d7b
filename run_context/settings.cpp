#include "run_context/settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/whole_file.h"
#include "run_context/parameter_parser.h"

void ReadRunSettings(const ParameterParser& parser, RunSettings* s) {
  if (parser.Exists("salida")) {
    s->output_file = parser.AsString("salida");
    // The file of an earlier run must never be read as this run's outcome:
    // a run that ends with nothing to tell leaves no file at all.
    RemoveFile(s->output_file);
  }
  if (s->command != "aut" && s->command != "cmp") return;
  parser.CheckParam("cuit");
  s->cuit = parser.AsFloat("cuit");
  if (parser.Exists("pos")) {
    s->tipo = parser.AsInteger("tipo");
    s->pos = parser.AsInteger("pos");
    s->desde = parser.AsInteger("desde");
    s->hasta = parser.AsInteger("hasta");
  } else {
    s->pos = -1;
  }
  if (parser.Exists("modo")) s->modo = parser.AsInteger("modo");
  if (parser.Exists("debug")) s->debug = parser.AsInteger("debug");
  if (parser.Exists("stop")) s->stop = parser.AsInteger("stop");
  s->selection_read = true;
}

std::string RunSettings::RangeCondition() const {
  if (EveryVoucher()) return "";
  char range[160];
  std::snprintf(range, sizeof range, "tipo_comp=%d and pos=%d and nro between %d and %d", tipo,
                pos, desde, hasta);
  return range;
}

void ReadEnvironmentSettings(RunSettings* s) {
  const char* wait = std::getenv("VANDREL_ESPERA");
  if (wait == nullptr || *wait == '\0') return;
  char* end = nullptr;
  long seconds = std::strtol(wait, &end, 10);
  if (*end == '\0' && seconds >= 0 && seconds <= 86400)
    s->lock_wait_seconds = static_cast<int32_t>(seconds);
}
