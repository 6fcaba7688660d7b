// Fuzz target for the command line: any arguments must be joined, parsed
// and converted as a run reads its settings (text, whole numbers, numbers,
// dates), giving values or the conversion's own message, never a crash,
// and a value that converts must be the one its text says.
//
// Input: the arguments, separated by NUL bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "run/parameter_parser.h"
#include "platform/exception.h"
#include "platform/rtl.h"

using namespace vandrel::entry;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Sign, digits and nothing else, within 32 bits: what StrToInt must accept.
bool IsInt32Text(const std::string& s, int64_t* value) {
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size()) return false;
  int64_t v = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
    if (v > (int64_t{1} << 31)) return false;
  }
  *value = s[0] == '-' ? -v : v;
  return *value >= INT32_MIN && *value <= INT32_MAX;
}

void ConvertInteger(const std::string& text) {
  int64_t want = 0;
  const bool valid = IsInt32Text(text, &want);
  try {
    const int32_t got = StrToInt(text);
    Check(valid && got == want);
  } catch (const EConvertError&) {
    Check(!valid);
  }
}

void ConvertFloat(const std::string& text) {
  try {
    const double v = StrToFloat(text);
    Check(std::isfinite(v) && v == std::strtod(text.c_str(), nullptr));
  } catch (const EConvertError&) {
  }
}

void ConvertDate(const std::string& text) {
  try {
    const TDateTime d = StrToDate(text, '/');
    int year, month, day;
    DecodeDate(d, &year, &month, &day);
    Check(EncodeDate(year, month, day) == d);
  } catch (const EConvertError&) {
  }
}

// What the commands ask of the line: the run's settings, adf's and adt's
// values, and the first names the line itself brings.
std::vector<std::string> Names(const std::string& line) {
  std::vector<std::string> names = {"salida", "cuit",      "tipo",     "pos",   "desde",
                                    "hasta",  "modo",      "debug",    "stop",  "parcial",
                                    "nro",    "tipo_comp", "tipo_doc", "fecha", "iva",
                                    "tot",    "id",        "base",     "alic",  "desc"};
  for (size_t at = line.find(" -"); at != std::string::npos && names.size() < 30;
       at = line.find(" -", at + 1))
    names.push_back(line.substr(at + 2, line.find(' ', at + 2) - (at + 2)));
  return names;
}

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) arguments.emplace_back();
    else arguments.back() += static_cast<char>(data[i]);
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line = BuildCommandLine(Arguments(data, size), "CP1252");
  try {
    ParameterParser parser(line);
    parser.Comando();
    for (const std::string& name : Names(line)) {
      if (!parser.Exists(name)) continue;
      const std::string value = parser.AsString(name);
      Check(!Trim(value).empty());
      ConvertInteger(value);
      ConvertFloat(value);
      ConvertDate(value);
    }
  } catch (const Exception& e) {
    Check(e.Message() == "Faltan parametros");
  }
  return 0;
}
