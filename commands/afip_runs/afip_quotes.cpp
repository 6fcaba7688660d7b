/*
 * Answers a currency's rate from those already fetched, and otherwise asks AFIP through the proxy,
 * tells the rate on the console and keeps it. A voucher left without a rate ends in an EAfipError
 * built around the kRate column.
 */
#include "commands/afip_runs/afip_quotes.h"

#include <cstdio>

#include "commands/afip_runs/required_values.h"
#include "commands/afip_runs/voucher_columns.h"
#include "platform/program.h"
#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

const RequiredColumn kRate = {"cotiz", "N(12,6)", "la cotizacion del comprobante"};

// The rate as AFIP writes it, up to its six decimals: 1180.5, not
// 1180.500000.
std::string RateText(double rate) {
  char text[64];
  // Six fixed decimals guarantee a point, which stops the stripping of zeros before the whole
  // part: 1200.000000 becomes "1200." and then "1200", not "12".
  std::snprintf(text, sizeof text, "%.6f", rate);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

double AfipQuotes::RateFor(Wsfev1Proxy& wsfe, const VoucherKey& v, const std::string& currency,
                           const std::vector<OptionalColumn>& present) {
  auto known = known_.find(currency);
  if (known != known_.end()) return known->second;
  if (own_rates_only_)
    throw EAfipError(
        v.tipo, v.pos, v.nro,
        FillColumnMessage("El comprobante " + VoucherText(v) + " esta en moneda " + currency +
                              " y es de un punto de venta de contingencia (CAEA): se emite sin "
                              "consultar a la AFIP, asi que debe llevar su propia cotizacion",
                          kRate, present, ""));
  // Runs for each currency not yet known, not just the first, so the callback must bear repeated
  // calls.
  if (before_asking_) before_asking_();
  if (!wsfe.CurrencyQuote(currency)) {
    std::string why = wsfe.ErrorDescription();
    const int32_t code = wsfe.ErrorCode();
    // The reason goes inside parentheses, where its own full stop would be out of place.
    if (!why.empty() && why.back() == '.') why.pop_back();
    throw EAfipError(v.tipo, v.pos, v.nro,
                     FillColumnMessage("La AFIP no informa una cotizacion para la moneda " +
                                           currency + " (" + why + ")",
                                       kRate, present, ""),
                     code);
  }
  const double rate = wsfe.QuotedRate();
  ConsoleWriteLine("Cotizacion de AFIP para " + currency + ": " + RateText(rate) + " (del " +
                       wsfe.QuotedDate() + ")",
                   ansi_code_page_);
  // Reached only with a quote in hand: a refused currency is not remembered and is asked for again
  // by the next voucher.
  known_[currency] = rate;
  return rate;
}

}  // namespace vandrel::afip_runs
