#include "run_context/settings.h"

#include "platform/whole_file.h"
#include "run_context/parameter_parser.h"

void ReadRunSettings(const ParameterParser& parser, RunSettings* s) {
  if (parser.Exists("salida")) {
    s->output_file = parser.AsString("salida");
    // The file of an earlier run must never be read as this run's outcome:
    // a run that ends with nothing to tell leaves no file at all.
    RemoveFile(s->output_file);
  }
  if (s->command != "aut" && s->command != "cmp" && s->command != "diag") return;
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
