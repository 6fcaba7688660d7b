// Cowsfev1's CAEA operations: the contingency code of a half-month period,
// the vouchers issued under it informed afterwards, and the points of sale
// that issued nothing. The caller keeps each voucher's detail (CaeaDetail)
// from the moment it is issued until AFIP accepted it, so that a voucher
// informed days later is the one issued, whatever became of its rows.
#include <exception>

#include "qorbix/wsfe/amount.h"
#include "qorbix/wsfe/wsfev1_object.h"

namespace qorbix {
namespace {

bool AllDigits(const std::string& s, size_t size) {
  if (s.size() != size) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Shared by CaeaRequest and CaeaQuery, which differ only in the operation's name. The fields are
// cleared before the exchange and filled only after a grant, so a failed call cannot leave an
// earlier period's CAEA for CaeaField to return.
HRESULT Wsfev1Object::CaeaPeriod(const char* operation, int32_t period, int32_t order,
                                 VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearError();
    caea_fields_.clear();
    SoapAnswer answer;
    HRESULT hr = Exchange(
        operation, CaeaPeriodBody(operation, {ticket_.token, ticket_.sign, cuit_}, period, order),
        true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    CaeaAnswer got;
    if (!ReadCaeaAnswer(answer, operation, &got)) return Unexpected(operation);
    NoteError(got.error);
    if (got.error.code != 0) return Refused(Explain(got.error), got.error.code, ok);
    caea_fields_ = got.fields;
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::CaeaRequest(int32_t period, int32_t order, VARIANT_BOOL* ok) {
  return CaeaPeriod("FECAEASolicitar", period, order, ok);
}

HRESULT Wsfev1Object::CaeaQuery(int32_t period, int32_t order, VARIANT_BOOL* ok) {
  return CaeaPeriod("FECAEAConsultar", period, order, ok);
}

HRESULT Wsfev1Object::CaeaField(const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  // An unknown name gives empty text and success, the same as a field that came empty, so the
  // caller cannot tell the two apart.
  auto found = caea_fields_.find(name);
  *value = found == caea_fields_.end() ? std::string() : found->second;
  return Ok();
}

// Sends nothing: it turns the pending invoice into the text that the caller keeps and later hands
// to CaeaAddDetail.
HRESULT Wsfev1Object::CaeaDetail(int32_t voucher_type, const std::string& caea,
                                 const std::string& generated, std::string* xml) {
  if (xml == nullptr) return E_POINTER;
  try {
    xml->clear();
    ClearError();
    if (!has_invoice_) return Fail("CaeaDetail antes de AddInvoice");
    if (!AllDigits(caea, 14))
      return Fail("El CAEA \"" + caea + "\" no tiene 14 digitos", E_INVALIDARG);
    // Empty is allowed and leaves CbteFchHsGen out. Otherwise 14 digits are required, as in
    // 20240315143000 for 14:30:00 on 15 March 2024.
    if (!generated.empty() && !AllDigits(generated, 14))
      return Fail("CbteFchHsGen \"" + generated + "\" no es AAAAMMDDhhmmss", E_INVALIDARG);
    // The buyer's condition as Authorize sends it.
    PendingVoucher v = pending_;
    // The voucher's own condition wins, then the configured one, then the one derived from the
    // type. `v` is a copy, so pending_ keeps its 0 and a later call decides afresh.
    if (v.receptor_condition == 0) v.receptor_condition = config_.receptor_condition;
    if (v.receptor_condition == 0)
      v.receptor_condition = DerivedReceptorCondition(voucher_type, v.doc_type);
    // Still 0 for a credit invoice of a letter other than A or M with nothing configured. The call
    // then returns Ok with `xml` empty and the reason in error_text_, so the caller must check the
    // text and not just the HRESULT.
    if (v.receptor_condition == 0) {
      error_text_ = "El comprobante tipo " + std::to_string(voucher_type) +
                    " necesita la condicion frente al IVA del comprador (columna cond_iva o "
                    "QORBIX_CONDICION_IVA_RECEPTOR).";
      return Ok();
    }
    *xml = CaeaDetailXml(voucher_type, v, caea, generated);
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::CaeaAddDetail(const std::string& xml) {
  if (!IsCaeaDetail(xml))
    return Fail("CaeaAddDetail: el texto no es un FECAEADetRequest", E_INVALIDARG);
  // Details pile up in the order added until CaeaInform takes them all, so they must all belong to
  // the point of sale and voucher type given there.
  caea_details_.push_back(xml);
  return Ok();
}

HRESULT Wsfev1Object::CaeaInform(int32_t point_of_sale, int32_t voucher_type, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearError();
    caea_items_.clear();
    std::vector<std::string> details;
    // Taking the list leaves caea_details_ empty whatever happens next, so a failed inform cannot
    // mix its vouchers into the following one. To try again, the caller has to add every detail
    // again.
    details.swap(caea_details_);
    if (details.empty()) return FailCall("No hay comprobantes para informar (CaeaAddDetail)");
    const char* op = "FECAEARegInformativo";
    SoapAnswer answer;
    HRESULT hr = Exchange(
        op,
        CaeaInformBody({ticket_.token, ticket_.sign, cuit_}, point_of_sale, voucher_type, details),
        false, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    CaeaInformAnswer got;
    if (!ReadCaeaInformAnswer(answer, &got)) return Unexpected(op);
    NoteError(got.error);
    // Items decide before the error does: if there are any, the call succeeds even with a
    // request-level error or with items marked R, so the caller has to read each CaeaItemResult.
    // No items and no error is an answer that says nothing.
    if (got.items.empty()) {
      if (got.error.code == 0) return Unexpected(op);
      return Refused(Explain(got.error), got.error.code, ok);
    }
    caea_items_ = got.items;
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::CaeaItemCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(caea_items_.size());
  return Ok();
}

HRESULT Wsfev1Object::CaeaItemResult(int32_t index, std::string* result) {
  if (result == nullptr) return E_POINTER;
  // Indexes count from 0, so 3 items answer to 0, 1 and 2; anything else gets E_INVALIDARG.
  if (index < 0 || static_cast<size_t>(index) >= caea_items_.size())
    return Fail("No hay item " + std::to_string(index), E_INVALIDARG);
  *result = caea_items_[index].result;
  return Ok();
}

HRESULT Wsfev1Object::CaeaItemNumber(int32_t index, double* number) {
  if (number == nullptr) return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= caea_items_.size())
    return Fail("No hay item " + std::to_string(index), E_INVALIDARG);
  *number = caea_items_[index].number;
  return Ok();
}

HRESULT Wsfev1Object::CaeaItemObservations(int32_t index, std::string* text) {
  if (text == nullptr) return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= caea_items_.size())
    return Fail("No hay item " + std::to_string(index), E_INVALIDARG);
  *text = caea_items_[index].observations;
  return Ok();
}

HRESULT Wsfev1Object::CaeaNoActivity(int32_t point_of_sale, const std::string& caea,
                                     VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearError();
    const char* op = "FECAEASinMovimientoInformar";
    SoapAnswer answer;
    HRESULT hr =
        Exchange(op, NoActivityBody({ticket_.token, ticket_.sign, cuit_}, point_of_sale, caea),
                 false, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    NoActivityAnswer got;
    if (!ReadNoActivityAnswer(answer, &got)) return Unexpected(op);
    NoteError(got.error);
    // Success takes an explicit A. Any other result is a refusal when an error explains it, and an
    // unexpected answer when none does.
    if (got.result != "A") {
      if (got.error.code == 0) return Unexpected(op);
      return Refused(Explain(got.error), got.error.code, ok);
    }
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

}  // namespace qorbix
