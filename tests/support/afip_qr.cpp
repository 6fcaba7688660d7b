/*
 * Gives tests both sides of a comparison: the members read from a QR image and the members
 * expected in it. Reading is left to a Python script, whose "name=value" output lines are sorted
 * into a DecodedQr. The expected list is built in the same form, a vector of pairs, so order
 * counts when the two are compared.
 */
#include "tests/support/afip_qr.h"

#include <sstream>

#include "tests/support/process.h"

namespace testing_support {

DecodedQr ReadAfipQr(const std::string& png_path) {
  DecodedQr qr;
  ProcessResult r =
      RunProcess({"/usr/bin/python3", SourceDir() + "/tests/support/afip_qr.py", png_path});
  if (r.exit_code != 0) {
    qr.error = "afip_qr.py: " + r.err + r.out;
    return qr;
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Only the first "=" splits the line, so one inside the value, as in a URL's query, stays
    // there.
    size_t eq = line.find('=');
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    // Only the first filled "url" and "json" lines are taken for those fields; a later one lands
    // among the members.
    if (name == "url" && qr.url.empty()) qr.url = value;
    else if (name == "json" && qr.json.empty()) qr.json = value;
    else qr.members.emplace_back(name, value);
  }
  return qr;
}

QrMembers AfipQrMembers(const std::string& issuer_cuit, int tipo, int pos, int nro,
                        const std::string& date, const std::string& total,
                        const std::string& currency, const std::string& rate, int doc_type,
                        const std::string& doc_number, const std::string& cae) {
  // "20240131" becomes "2024-01-31".
  std::string iso = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  // Values are JSON text, so strings carry their own quotes and numbers go bare.
  return {{"ver", "1"},
          {"fecha", "\"" + iso + "\""},
          {"cuit", issuer_cuit},
          {"ptoVta", std::to_string(pos)},
          {"tipoCmp", std::to_string(tipo)},
          {"nroCmp", std::to_string(nro)},
          {"importe", total},
          {"moneda", "\"" + currency + "\""},
          {"ctz", rate},
          {"tipoDocRec", std::to_string(doc_type)},
          {"nroDocRec", doc_number},
          {"tipoCodAut", "\"E\""},
          {"codAut", cae}};
}

}  // namespace testing_support
