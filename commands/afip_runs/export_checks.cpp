/*
 * Checks an export voucher's rows against each other before anything is sent, and throws at the
 * first fault with a message naming the column to correct. CheckExportVoucher builds a Checker for
 * the one call, and its Run takes the checks in a fixed order, from missing columns to the
 * currency rate. Amounts are compared as whole cents, never as doubles. The voucher type and the
 * export type together decide which of the payment date and permit rules apply.
 */
#include "commands/afip_runs/export_checks.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

constexpr int32_t kInvoice = 19;
constexpr int32_t kGoods = 1;
// Compared with the string's size, so it counts bytes.
constexpr size_t kPermitLength = 16;

// Rounding to an integer lets amounts be compared with ==: 19.99 * 100 may fall just beside 1999
// as a double, but becomes 1999 here.
int64_t Cents(double amount) { return std::llround(amount * 100); }

// The sign is written apart because the whole part of a small negative amount is 0 and would lose
// it: -50 gives "-0.50" and -1205 gives "-12.05".
std::string Amount(int64_t cents) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

// Keeps references into the voucher, which must outlive it.
class Checker {
 public:
  explicit Checker(const ExportVoucher& v)
      : v_(v), h_(v.header), of_(" del comprobante " + VoucherText(v.key)) {}

  // Required comes first so that a blank column is reported as missing, not through a later rule
  // it happens to break.
  void Run() {
    Required();
    Items();
    PaymentDate();
    Permits();
    Associated();
    Rate();
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EAfipError(v_.key.tipo, v_.key.pos, v_.key.nro, message);
  }

  bool GoodsInvoice() const { return v_.key.tipo == kInvoice && h_.export_type == kGoods; }

  void Required() const {
    if (h_.missing.empty()) return;
    std::string list;
    // Every missing column goes into one message, so the shop can fill them in together.
    for (const std::string& column : h_.missing) list += (list.empty() ? "" : ", ") + column;
    Fail("Faltan datos" + of_ + ", que la AFIP exige en los comprobantes de exportacion: " + list +
         ". Completelos antes de autorizarlo.");
  }

  void Items() const {
    // Without this, a voucher with no items and a total of 0 would pass the sum check below.
    if (v_.items.empty())
      Fail("FACT_IT no tiene items" + of_ +
           ": un comprobante de exportacion informa al menos uno.");
    int64_t sum = 0;
    for (size_t i = 0; i < v_.items.size(); ++i) {
      const ExportItem& item = v_.items[i];
      // Price and quantity carry up to six decimals; the item's total is
      // what they come to, in cents.
      int64_t due = std::llround((item.quantity * item.price - item.discount) * 100);
      // The discount is an amount taken off the whole line, and rounding comes last: 1.5 x 3.333 -
      // 0.50 = 4.4995, which is 450 cents, so the item must say 4.50.
      if (Cents(item.total) != due)
        Fail("FACT_IT.IMPORTE del item " + std::to_string(i + 1) + of_ + " es " +
             Amount(Cents(item.total)) + ", pero CANTIDAD x PRECIO - BONIF da " + Amount(due) +
             ". Corrijalo antes de autorizarlo.");
      // Adding cents keeps the sum exact: three items of 0.10 make 30, equal to a total of 0.30,
      // where adding the doubles would not.
      sum += Cents(item.total);
    }
    if (sum != Cents(h_.total))
      Fail("La suma de FACT_IT.IMPORTE" + of_ + " es " + Amount(sum) + ", pero FACT_E.TOTAL es " +
           Amount(Cents(h_.total)) + ": la AFIP exige que el total sea la suma de los items.");
  }

  // AFIP requires it on invoices of services and others, and refuses it on
  // goods and on notes.
  void PaymentDate() const {
    // Type 19 with TIPO_EXPO 2 needs the date; type 19 with TIPO_EXPO 1, or another voucher type
    // with either, must leave it blank.
    bool required = v_.key.tipo == kInvoice && h_.export_type != kGoods;
    if (required && h_.payment_date.empty())
      Fail("FACT_E.FECHA_PAGO esta en blanco" + of_ +
           ": la AFIP la exige en las facturas de exportacion de servicios u otros (TIPO_EXPO 2 "
           "o 4).");
    if (!required && !h_.payment_date.empty())
      Fail("FACT_E.FECHA_PAGO" + of_ +
           " debe quedar en blanco: la AFIP solo la acepta en facturas (tipo 19) de servicios u "
           "otros (TIPO_EXPO 2 o 4).");
  }

  void Permits() const {
    if (!GoodsInvoice()) {
      // Even an "N" is refused here: outside goods invoices the column must be blank, not
      // negative.
      if (!h_.permit_exists.empty() || !v_.permits.empty())
        Fail("FACT_E.PERMISO y FACT_PE" + of_ +
             " deben quedar en blanco: los permisos de embarque solo se informan en facturas de "
             "exportacion de bienes (tipo 19, TIPO_EXPO 1).");
      return;
    }
    // The match is exact, so a blank or a lowercase "s" fails.
    if (h_.permit_exists != "S" && h_.permit_exists != "N")
      Fail("FACT_E.PERMISO" + of_ + " debe ser S o N en una exportacion de bienes.");
    if (h_.permit_exists == "S" && v_.permits.empty())
      Fail("FACT_E.PERMISO es S pero FACT_PE no tiene permisos" + of_ +
           ": agreguelos o indique N.");
    if (h_.permit_exists == "N" && !v_.permits.empty())
      Fail("FACT_E.PERMISO es N pero FACT_PE tiene permisos" + of_ +
           ": indique S o quite los permisos.");
    // With "N" the list is already known to be empty, so this loop only looks at the permits of an
    // "S". A destination of 0 counts as no country.
    for (const ExportPermit& p : v_.permits)
      if (p.id.size() != kPermitLength || p.destination == 0)
        Fail("FACT_PE" + of_ + " tiene el permiso \"" + p.id +
             "\": FACT_PE.PERMISO lleva 16 caracteres y FACT_PE.DST_MERC el pais de destino.");
  }

  void Associated() const {
    // Any type other than 19 is treated as a note.
    if (v_.key.tipo != kInvoice && v_.associated.empty())
      Fail("La nota" + of_ +
           " no indica en FACT_CA los comprobantes que ajusta: la AFIP exige al menos uno.");
  }

  // AFIP's quote of the day is no part of an export voucher: the shop
  // agrees its own.
  void Rate() const {
    // rate_given tells a blank column from a rate that was entered; the rate's value is not judged
    // here.
    if (h_.currency != "PES" && !h_.rate_given)
      Fail("FACT_E.COTIZ esta en blanco" + of_ + ", en moneda " + h_.currency +
           ": indique la cotizacion.");
  }

  const ExportVoucher& v_;
  const ExportHeader& h_;
  const std::string of_;
};

}  // namespace

void CheckExportVoucher(const ExportVoucher& voucher) { Checker(voucher).Run(); }

}  // namespace vandrel::afip_runs
