// A sale as vandrel sends it and as AFIP's record of a number may be set
// against it: every field a CAE depends on. Two sales agree only when all
// of it agrees; date, total and buyer alone leave room for another split
// of the same total between rates, or between exempt and non-taxed.
//
// Its text form is the tail of a CAE journal line: the fields below in
// their order, ';' between them, amounts with '.' and two decimals.
#ifndef VANDREL_SALE_SALE_RECORD_H_
#define VANDREL_SALE_SALE_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sale/afip_qr.h"
#include "sale/layer.h"

namespace vandrel::sale {

// The base holds date, total, currency, quote and buyer, as the QR code
// tells them. An amount that is NaN, a text that is empty and a number
// that is 0 where the comment says so are "not given".
struct SaleRecord : AuthorizedSale {
  struct Vat {
    int32_t id = 0;  // AFIP's VAT rate id
    double base = 0;
    double amount = 0;
  };
  struct Tax {
    int32_t id = 0;  // AFIP's tax id
    double amount = 0;
  };
  struct Optional {
    std::string id;
    std::string value;
  };

  double net = 0;
  double exempt = 0;
  double non_taxed = 0;
  std::vector<Vat> vat;
  std::vector<Tax> taxes;
  int32_t concept = 1;                   // 1 products, 2 services, 3 both; 0 not given
  std::string service_from, service_to;  // yyyymmdd; "" not sent
  int32_t receptor_condition = 0;        // CondicionIVAReceptorId; 0 not sent
  std::string same_currency_payment;     // CanMisMonExt "S"/"N"; "" not sent
  std::vector<Optional> optionals;       // Opcionales
  std::string period_from, period_to;    // a note's PeriodoAsoc, yyyymmdd; "" not sent
  // False when the rows give no quote of their own: the one sent is then
  // no part of what the rows say (the match leaves it out).
  bool rate_given = true;
};

// `sale` as it was granted, `granted` being what AFIP (or the journal)
// holds of it: a quote the rows do not give is the one AFIP took then, not
// today's, so the QR code of a later run tells the voucher's own.
SaleRecord AsGranted(const SaleRecord& sale, const SaleRecord& granted);

// What is known of a sale from the part the QR code tells (AFIP's record
// as a look-up reads it): the rest is "not given", which agrees with no
// sale of the rows.
SaleRecord SaleOfRecord(const AuthorizedSale& sale);

// The fields of the text form, in order: date; buyer's document type;
// its number; total; net; exempt; non-taxed; VAT as "id:base:amount" per
// rate, ',' between rates; other taxes as "id:amount", ',' between them;
// currency; quote (six decimals); concept; service from; service to;
// CondicionIVAReceptorId; CanMisMonExt; Opcionales as "id:value", ','
// between them; then, only for a note that names a period, its first and
// last day (kPeriodSaleRecordFields in all). A sale without a period reads
// exactly as it did before notes could name one, so the journals and
// files older runs wrote and read keep their form. VAT and taxes are
// summed per id and sorted by it, and Opcionales sorted by id, so that the
// same sale always reads the same. In texts, '%', ';', ',', ':', and
// control characters are written %XX.
std::vector<std::string> SaleRecordFields(const SaleRecord& sale);
constexpr size_t kSaleRecordFields = 17;
constexpr size_t kPeriodSaleRecordFields = kSaleRecordFields + 2;

// The sale `fields` (kSaleRecordFields or kPeriodSaleRecordFields of
// them) tell; false when one is not in its form.
bool ParseSaleRecord(const std::vector<std::string>& fields, SaleRecord* sale);

// True when the two sales read the same in every field of the text form
// (amounts to the cent).
bool SameSaleRecord(const SaleRecord& a, const SaleRecord& b);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_SALE_RECORD_H_
