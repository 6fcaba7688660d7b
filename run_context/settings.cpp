#include "run_context/settings.h"

#include <cstdlib>

#include "platform/rtl.h"
#include "platform/whole_file.h"
#include "run_context/parameter_parser.h"

namespace {

// VANDREL_ESPERA: whole seconds, 60 when unset. Anything else is refused
// rather than taken for a wait nobody asked for.
int32_t LockWaitSetting() {
  const char* text = std::getenv("VANDREL_ESPERA");
  if (text == nullptr || Trim(text).empty()) return 60;
  char* end = nullptr;
  long seconds = std::strtol(text, &end, 10);
  if (Trim(end).empty() && seconds >= 0 && seconds <= 86400 && *text != '\0')
    return static_cast<int32_t>(seconds);
  throw Exception(std::string("VANDREL_ESPERA tiene '") + text +
                  "': indique los segundos que se espera a otro programa que usa las "
                  "tablas, un numero entero como 60, o quite la variable.");
}

}  // namespace

std::string LockWaitMessage(const std::string& table, std::time_t since) {
  char clock[16] = "";
  if (const std::tm* local = std::localtime(&since))
    std::strftime(clock, sizeof clock, "%H:%M:%S", local);
  return "Esperando que otro programa libere " + table + " (desde " + clock + ")\u2026";
}

void ReadRunSettings(const ParameterParser& parser, RunSettings* s) {
  if (parser.Exists("salida")) {
    s->output_file = parser.AsString("salida");
    // The file of an earlier run must never be read as this run's outcome:
    // a run that ends with nothing to tell leaves no file at all.
    RemoveFile(s->output_file);
  }
  s->lock_wait = LockWaitSetting();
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
}
