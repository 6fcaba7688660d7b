// AFIP's QR code as a phone would read it: the image decoded by zbarimg,
// an independent reader, and its payload by Python (tests/support/afip_qr.py).
#ifndef VANDREL_TESTS_SUPPORT_AFIP_QR_H_
#define VANDREL_TESTS_SUPPORT_AFIP_QR_H_

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using QrMembers = std::vector<std::pair<std::string, std::string>>;

struct DecodedQr {
  std::string error;  // why the image could not be read; "" when it was
  std::string url;
  std::string json;
  QrMembers members;  // in the payload's order, values as JSON
};

DecodedQr ReadAfipQr(const std::string& png_path);

// The members AFIP's QR code must carry, in AFIP's order. `date` is
// yyyymmdd; numbers are given as JSON writes them ("121", "1234.5").
QrMembers AfipQrMembers(const std::string& issuer_cuit, int tipo, int pos, int nro,
                        const std::string& date, const std::string& total,
                        const std::string& currency, const std::string& rate, int doc_type,
                        const std::string& doc_number, const std::string& cae);

}  // namespace testing_support

#endif  // VANDREL_TESTS_SUPPORT_AFIP_QR_H_
