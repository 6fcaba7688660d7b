// Fuzz target for the sandbox's reading of SOAP requests: any bytes as the
// body of a request must be read as the services read them (envelope,
// operation, Auth, the typed fields, every voucher of a FECAESolicitar or
// an FECAEARegInformativo and the rules applied to it, the voucher as it is
// kept, the CMS of a login) or refused, never crash.
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "sandbox/cms_check.h"
#include "sandbox/fields.h"
#include "sandbox/soap.h"
#include "sandbox/voucher.h"
#include "sandbox/xml.h"

namespace {

const char kWsaaNs[] = "http://wsaa.view.sua.dvadac.desein.afip.gov";
// A fixed day (2026-12-15) and a last voucher, so that every rule runs.
const long long kToday = 20437;

void Check(bool holds) {
  if (!holds) std::abort();
}

void ReadLogin(pugi::xml_node op) {
  pugi::xml_node in0 = sbx::child(op, kWsaaNs, "in0");
  if (!in0) in0 = sbx::child(op, "", "in0");
  if (!in0) return;
  // Nothing is trusted: whatever decodes is refused at the chain at the latest.
  static X509_STORE* const nobody = X509_STORE_new();
  const sbx::SignedContent signed_tra = sbx::check_cms(sbx::text_of(in0), nobody);
  Check(signed_tra.status != sbx::SignedContent::Status::kOk);
}

// A batch as FECAESolicitar (FeCAEReq) or FECAEARegInformativo
// (FeCAEARegInfReq) carries it.
void ReadVouchers(pugi::xml_node op, const char* request, const char* detail) {
  const pugi::xml_node req = sbx::child(op, sbx::kFev1Ns, request);
  sbx::FieldReader cab(sbx::child(req, sbx::kFev1Ns, "FeCabReq"));
  sbx::RuleContext ctx;
  cab.integer("CantReg");
  cab.integer("PtoVta");
  ctx.cbte_tipo = static_cast<int>(cab.integer("CbteTipo"));
  ctx.today = kToday;
  ctx.last.number = 7;
  ctx.last.date = "20261214";
  ctx.caea = std::string(detail) == "FECAEADetRequest";
  for (pugi::xml_node det :
       sbx::children(sbx::child(req, sbx::kFev1Ns, "FeDetReq"), sbx::kFev1Ns, detail)) {
    sbx::VoucherRequest v;
    std::string error;
    if (!sbx::read_voucher(det, &v, &error)) {
      Check(!error.empty());
      continue;
    }
    std::string date;
    sbx::check_voucher(v, ctx, &date);
    Check(date.size() == 8);
    sbx::voucher_as_sent(det, date);
  }
}

void ReadWsfe(pugi::xml_node op) {
  sbx::FieldReader auth(sbx::child(op, sbx::kFev1Ns, "Auth"));
  auth.text("Token");
  auth.text("Sign");
  auth.integer("Cuit");
  sbx::FieldReader last(op);
  last.integer("PtoVta");
  last.integer("CbteTipo");
  sbx::FieldReader query(sbx::child(op, sbx::kFev1Ns, "FeCompConsReq"));
  query.integer("CbteTipo");
  query.integer("CbteNro");
  query.integer("PtoVta");
  ReadVouchers(op, "FeCAEReq", "FECAEDetRequest");
  ReadVouchers(op, "FeCAEARegInfReq", "FECAEADetRequest");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  pugi::xml_document doc;
  std::string error;
  if (!sbx::parse_xml(body, &doc, &error)) {
    Check(!error.empty());
    return 0;
  }
  const pugi::xml_node op = sbx::soap_body_element(doc, &error);
  if (!op) return 0;
  sbx::local_name(op);
  sbx::namespace_uri(op);
  ReadLogin(op);
  ReadWsfe(op);
  return 0;
}
