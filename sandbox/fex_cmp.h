// A WSFEXv1 voucher (Cmp, ClsFEXRequest) as the sandbox reads it, and
// AFIP's rules for it.
#ifndef VANDREL_SANDBOX_FEX_CMP_H_
#define VANDREL_SANDBOX_FEX_CMP_H_

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace sbx {

extern const char kFexNs[];

// Quantities and unit prices carry up to six decimals: kept as millionths.
struct FexItem {
  long long qty_u = 0, price_u = 0;  // millionths
  long long bonif_cents = 0, total_cents = 0;
  long long umed = 0;
};

struct FexPermit {
  std::string id;
  long long dst = 0;
};

struct FexAssoc {
  long long tipo = 0, pto = 0, nro = 0;
  std::string cuit;
};

struct FexCmp {
  long long id = 0, tipo = 0, pto = 0, nro = 0, tipo_expo = 0, dst = 0, idioma = 0;
  std::string fecha, permiso_existente, cuit_pais, moneda, incoterms, fecha_pago;
  double ctz = 0;
  long long total_cents = 0;
  std::vector<FexItem> items;
  std::vector<FexPermit> permits;
  std::vector<FexAssoc> assoc;
  bool has_items = false, has_permits = false, has_assoc = false;
};

// Reads `cmp`; false with ASP.NET's "unable to read" reason when a field
// does not parse.
bool read_fex_cmp(pugi::xml_node cmp, FexCmp* out, std::string* error);

// The voucher's children as plain XML in the service's namespace, to be
// answered by FEXGetCMP with its date filled in.
std::string fex_cmp_as_sent(pugi::xml_node cmp, const std::string& fecha);

struct FexRefusal {
  int code = 0;  // 0: none
  std::string message;
};

// The first rule `c` breaks, leaving numbering and dates to the caller.
FexRefusal check_fex_cmp(const FexCmp& c);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_FEX_CMP_H_
