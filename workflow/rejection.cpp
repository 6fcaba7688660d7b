/*
 * Turns a refused or observed voucher into an EAfipError. Both entry points pass on the
 * component's own text, except for code 10016, which goes to a diagnosis that asks for the last
 * authorised number and compares it with the selection's current row. That diagnosis throws on
 * each path, so control does not come back to the caller's own throw.
 */
#include "workflow/rejection.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "frontend/afip_error.h"

namespace {

const int32_t kNumberOrDateCode = 10016;

// Truncates before adding one: 41 and 41.7 both give 42. snprintf cuts the text at 255 characters
// if a huge value prints hundreds of digits.
std::string NumberMessage(double last_authorized) {
  // Formatted from the double so that no answer of the component, however
  // odd, can overflow an integer conversion.
  char text[256];
  std::snprintf(text, sizeof text,
                "El nro no se corresponden con lo esperado por la AFIP. "
                "Proximo comprobante esperado:%.0f\r\nActualice el dato "
                "FACT_E.NRO con dicho valor.",
                std::trunc(last_authorized) + 1);
  return text;
}

}  // namespace

void DiagnoseNumberOrDate(int32_t aTipo, int32_t aPos, TQuery& selection) {
  Wsfev1Proxy wsfe(Run().component.Get());
  int32_t nro = selection.FieldByName("nro").AsInteger();
  if (!wsfe.LastAuthorized(aPos, aTipo))
    throw EAfipError(aTipo, aPos, nro, wsfe.ErrorDescription());
  double last = wsfe.LastAuthorizedNumber();
  // Compared as doubles, so adding one cannot overflow. With 41 last authorised, nro 42 is the
  // expected number, which leaves the date at fault; nro 45 gets the message naming 42.
  if (nro == last + 1)
    throw EAfipError(aTipo, aPos, nro,
                     "La fecha no es correcta. Actualice el dato FACT_E.FECHA");
  throw EAfipError(aTipo, aPos, nro, NumberMessage(last));
}

void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                   TQuery& selection) {
  if (wsfe.ErrorCode() == kNumberOrDateCode)
    DiagnoseNumberOrDate(voucher.tipo, voucher.pos, selection);
  throw EAfipError(voucher.tipo, voucher.pos, voucher.nro,
                   wsfe.ErrorDescription());
}

void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                    TQuery& selection) {
  // Observation codes are compared as text, so an empty or non-numeric code simply falls through
  // to the general throw.
  if (wsfe.ObservationCode(0) == std::to_string(kNumberOrDateCode))
    DiagnoseNumberOrDate(voucher.tipo, voucher.pos, selection);
  throw EAfipError(voucher.tipo, voucher.pos, voucher.nro,
                   wsfe.ObservationText(0));
}
