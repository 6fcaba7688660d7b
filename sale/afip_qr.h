// AFIP's QR code of an authorised voucher: the JSON object AFIP specifies,
// in base64 after AFIP's address, and the name of the voucher's image.
#ifndef VANDREL_SALE_AFIP_QR_H_
#define VANDREL_SALE_AFIP_QR_H_

#include <cstdint>
#include <string>

#include "sale/voucher_key.h"
#include "sale/layer.h"

namespace vandrel::sale {

// The sale as AFIP authorised it: what was sent when AFIP granted it, or
// what AFIP's look-up of the voucher returns.
struct AuthorizedSale {
  std::string date;  // yyyymmdd
  double total = 0;
  std::string currency = "PES";  // AFIP's currency code
  double rate = 1.0;
  int32_t doc_type = 0;  // the buyer's document
  double doc_number = 0;
};

// Everything a voucher's QR code tells.
struct AfipQr {
  double issuer_cuit = 0;
  VoucherKey voucher;
  AuthorizedSale sale;
  std::string cae;
  bool anticipated = false;  // a CAEA: tipoCodAut "A" rather than "E"
};

// The JSON object, its members in AFIP's order, without blanks. A value
// that cannot be written as AFIP defines it (a date that is no date, a
// currency that is not a code, a CAE that is not a number, a missing
// amount) raises Exception: a QR code with wrong data is worse than none.
std::string AfipQrJson(const AfipQr& qr);

// "https://www.afip.gob.ar/fe/qr/?p=" followed by the JSON in base64.
std::string AfipQrUrl(const AfipQr& qr);

// "qr/<cuit>-<tipo>-<pos>-<nro>.png", relative to the program's folder,
// numbers without padding.
std::string AfipQrImageName(double issuer_cuit, const VoucherKey& voucher);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_AFIP_QR_H_
